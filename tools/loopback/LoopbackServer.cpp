/*
 * Runs the loopback server. The constructor sets up the stop signal, the listener and optional
 * TLS, and starts the accept thread only when all of them succeed. That thread polls the listener
 * and the stop signal, serving each connection inline or on a worker thread; Serve stores a
 * ConnectionRecord under mutex_ and wakes WaitForRecords. Stop raises the signal, joins the accept
 * thread, which joins the workers, and only then frees TLS and the listener.
 */
#include "tools/loopback/LoopbackServer.h"

#include "tools/loopback/LocalPorts.h"
#include "tools/loopback/LoopbackPlatform.h"
#include "tools/loopback/ServerTls.h"

namespace bootwell {

LoopbackServer::LoopbackServer(Handler handler, ServerOptions options)
    : handler_(std::move(handler)), options_(std::move(options)), stop_(std::make_unique<StopSignal>())
{
    // Without a stop signal no thread could be woken, so the server does not listen at all.
    if (!stop_->Valid()) {
        error_ = stop_->Error();
        return;
    }
    if (!Listen(options_.Port)) {
        return;
    }
    if (options_.Tls) {
        // TLS is given the plain listener's port; port_ then becomes the port TLS clients must
        // use.
        tls_ = ServerTls::Start(options_, port_, error_);
        if (!tls_) {
            CloseSocket(listenHandle_);
            listenHandle_ = NoSocket;
            return;
        }
        port_ = tls_->Port();
    }
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Stop()
{
    if (stop_->Valid()) {
        stop_->Raise();
    }
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    // Freed only after every serving thread is joined, since Serve's handshakes use it.
    tls_.reset();
    if (listenHandle_ != NoSocket) {
        CloseSocket(listenHandle_);
        listenHandle_ = NoSocket;
    }
}

std::vector<ConnectionRecord> LoopbackServer::Records() const
{
    const std::lock_guard lock(mutex_);
    return records_;
}

bool LoopbackServer::WaitForRecords(std::size_t count, std::chrono::milliseconds wait) const
{
    std::unique_lock lock(mutex_);
    // False when fewer than count records exist when the wait runs out.
    return recorded_.wait_for(lock, wait, [&] { return records_.size() >= count; });
}

bool LoopbackServer::Listen(uint16_t port)
{
    const SocketHandle handle = OpenSocket(SOCK_STREAM);
    if (handle == NoSocket) {
        error_ = SocketFailure("socket");
        return false;
    }
    const int on = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in address = LoopbackAddress(port);
    socklen_t length = sizeof address;
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(handle, SOMAXCONN) != 0 ||
        ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // One message covers bind, listen and getsockname failures.
        error_ = SocketFailure("bind 127.0.0.1 port " + std::to_string(port));
        CloseSocket(handle);
        return false;
    }
    listenHandle_ = handle;
    // For port 0 this is the port the system picked.
    port_ = ntohs(address.sin_port);
    return true;
}

void LoopbackServer::AcceptLoop()
{
    PrepareServerThread();
    for (;;) {
        pollfd entries[] = {{listenHandle_, POLLIN, 0}, {stop_->Handle(), POLLIN, 0}};
        // No timeout: only a connection, the stop signal or an error ends the wait, and an
        // interrupted poll is retried.
        if (PollSockets(entries, 2, -1) < 0) {
            if (IsInterrupted(LastSocketError())) {
                continue;
            }
            break;
        }
        // Stop wins even when a connection is waiting too.
        if (entries[1].revents != 0) {
            break;
        }
        sockaddr_in peer{};
        const SocketHandle handle = AcceptConnection(listenHandle_, peer);
        if (handle == NoSocket) {
            continue;
        }
        if (!options_.Concurrent) {
            // Serving inline means the next connection is not accepted until this handler returns.
            Serve(handle, peer);
            continue;
        }
        // Joins workers already done, so the list does not grow with every connection.
        ReapFinishedWorkers();
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back({std::thread([this, handle, peer, done] {
                                PrepareServerThread();
                                Serve(handle, peer);
                                *done = true;
                            }),
                            done});
    }
    // Every worker is joined before the loop returns, so Stop waits for all handlers.
    for (auto& worker : workers_) {
        worker.Thread.join();
    }
    workers_.clear();
}

void LoopbackServer::Serve(SocketHandle handle, const sockaddr_in& peer)
{
    ConnectionRecord record;
    {
        // The connection lives in this block, so it is destroyed before the record is published.
        LoopbackConnection connection(handle, stop_->Handle(), peer);
        record.Peer = connection.Peer();
        // Without TLS the connection is ready at once; a failed handshake skips the handler but
        // the record is still kept.
        const bool ready = !tls_ || tls_->Accept(connection);
        record.Tls = tls_ && ready;
        if (ready && handler_) {
            handler_(connection);
        }
        record.Received = connection.Received();
    }
    {
        const std::lock_guard lock(mutex_);
        records_.push_back(record);
    }
    // Notified outside the lock; OnConnection runs after, on the serving thread.
    recorded_.notify_all();
    if (options_.OnConnection) {
        options_.OnConnection(record);
    }
}

void LoopbackServer::ReapFinishedWorkers()
{
    std::erase_if(workers_, [](Worker& worker) {
        // Done is set only after Serve returns, so this join only waits for the thread to exit.
        if (!*worker.Done) {
            return false;
        }
        worker.Thread.join();
        return true;
    });
}

}  // namespace bootwell
