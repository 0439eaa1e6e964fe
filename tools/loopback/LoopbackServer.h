#pragma once

#include "tools/loopback/LoopbackConnection.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bootwell {

class ServerTls;
class StopSignal;

// What one connection did, kept by the server once the connection ends.
struct ConnectionRecord {
    std::string Peer;
    // The TLS handshake completed.
    bool Tls = false;
    // Every byte the client sent that the handler read.
    std::string Received;
};

struct ServerOptions {
    // 0: a port the system picks.
    uint16_t Port = 0;
    // One thread per connection instead of one connection after another.
    bool Concurrent = false;
    // Speak TLS, with a self-signed certificate made for the tests.
    bool Tls = false;
    // Speak nothing newer than TLS 1.0, at the lowest security level, as
    // older builds of the server's admin service do.
    bool LegacyTlsOnly = false;
    // Show a certificate that stops being valid this long after the server
    // starts (before it, when negative) instead of one valid for years.
    std::optional<std::chrono::seconds> CertificateExpiresIn;
    // Show one that begins to be valid this long after the server starts.
    std::optional<std::chrono::seconds> CertificateStartsIn;
    // Show one for these DNS names (its common name the first) instead of
    // one for localhost alone.
    std::vector<std::string> CertificateNames;
    // Called on the server's thread as each connection ends.
    std::function<void(const ConnectionRecord&)> OnConnection;

    static ServerOptions UsingTls()
    {
        ServerOptions options;
        options.Tls = true;
        return options;
    }
};

// A TCP listener on 127.0.0.1 that runs a handler for every connection on a
// background thread. Stopping (or destroying) it wakes every handler that
// waits and joins all its threads.
class LoopbackServer {
public:
    using Handler = std::function<void(LoopbackConnection&)>;

    explicit LoopbackServer(Handler handler, ServerOptions options = {});
    ~LoopbackServer();

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // False when the port could not be bound; Error() says why.
    bool Listening() const { return listenHandle_ != NoSocket; }
    const std::string& Error() const { return error_; }
    uint16_t Port() const { return port_; }

    // Closes the listener, ends every connection and joins the threads.
    void Stop();

    std::vector<ConnectionRecord> Records() const;
    // Waits until at least that many connections have ended.
    bool WaitForRecords(std::size_t count, std::chrono::milliseconds wait = LoopbackConnection::DefaultWait) const;

private:
    struct Worker {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Done;
    };

    bool Listen(uint16_t port);
    void AcceptLoop();
    void Serve(SocketHandle handle, const sockaddr_in& peer);
    void ReapFinishedWorkers();

    Handler handler_;
    ServerOptions options_;
    std::string error_;
    SocketHandle listenHandle_ = NoSocket;
    std::unique_ptr<StopSignal> stop_;
    uint16_t port_ = 0;
    std::unique_ptr<ServerTls> tls_;
    std::thread acceptThread_;
    std::vector<Worker> workers_;

    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    std::vector<ConnectionRecord> records_;
};

}  // namespace bootwell
