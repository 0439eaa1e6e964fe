#include "tests/support/LoopbackServer.h"

#include "tests/support/TestCertificate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bootwell::test {

namespace {

// A client that hangs up while the server writes must not end the test
// program; the signal is blocked for the server's threads only.
void BlockSigpipeInThisThread()
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

std::string SystemError(std::string_view step)
{
    // errno is saved first so that building the message cannot change it.
    const int error = errno;
    return std::string(step) + ": " + std::strerror(error);
}

}  // namespace

LoopbackServer::LoopbackServer(Handler handler, ServerOptions options)
    : handler_(std::move(handler)), options_(std::move(options))
{
    int stop[2];
    // O_CLOEXEC keeps the pipe's ends out of child processes.
    if (::pipe2(stop, O_CLOEXEC) != 0) {
        error_ = SystemError("pipe");
        return;
    }
    stopRead_ = stop[0];
    stopWrite_ = stop[1];
    // Without tls in the options, connections stay plain TCP.
    if (options_.tls != nullptr && !MakeTlsContext(*options_.tls)) {
        return;
    }
    // No thread starts unless listening succeeded, so Stop then has nothing to join.
    if (Listen(options_.port)) {
        acceptThread_ = std::thread([this] { AcceptLoop(); });
    }
}

LoopbackServer::~LoopbackServer()
{
    // Threads are joined before the pipe and the TLS context they use are freed.
    Stop();
    if (stopRead_ >= 0) {
        ::close(stopRead_);
    }
    if (stopWrite_ >= 0) {
        ::close(stopWrite_);
    }
    // SSL_CTX_free does nothing for a null context, as when TLS was not asked for.
    SSL_CTX_free(tlsContext_);
}

void LoopbackServer::Stop()
{
    if (stopWrite_ >= 0) {
        const char wake = 1;
        // The pipe is never drained, so one byte wakes every wait for good.
        [[maybe_unused]] const auto written = ::write(stopWrite_, &wake, 1);
    }
    if (acceptThread_.joinable()) {
        // The listening socket is closed only after the accept thread that polls it has ended.
        acceptThread_.join();
    }
    if (listenHandle_ >= 0) {
        ::close(listenHandle_);
        // Resetting to -1 means a second Stop, as from the destructor, closes nothing twice.
        listenHandle_ = -1;
    }
}

std::vector<ConnectionRecord> LoopbackServer::Records() const
{
    const std::lock_guard lock(mutex_);
    // A copy is returned so callers can read it without holding the lock.
    return records_;
}

bool LoopbackServer::WaitForRecords(std::size_t count, std::chrono::milliseconds wait) const
{
    std::unique_lock lock(mutex_);
    // Returns false if fewer than count records arrived within wait; the predicate also guards
    // against spurious wakeups.
    return recorded_.wait_for(lock, wait, [&] { return records_.size() >= count; });
}

bool LoopbackServer::Listen(uint16_t port)
{
    // The listener is non-blocking, so an accept that finds nothing after poll returns at once and
    // the loop polls again.
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0) {
        error_ = SystemError("socket");
        return false;
    }
    const int on = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port, and getsockname then reads the one it chose.
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(handle, SOMAXCONN) != 0 ||
        ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error_ = SystemError("bind 127.0.0.1 port " + std::to_string(port));
        ::close(handle);
        return false;
    }
    listenHandle_ = handle;
    port_ = ntohs(address.sin_port);
    return true;
}

bool LoopbackServer::MakeTlsContext(const TestCertificate& certificate)
{
    tlsContext_ = SSL_CTX_new(TLS_server_method());
    if (tlsContext_ == nullptr || SSL_CTX_use_certificate(tlsContext_, certificate.Certificate()) != 1 ||
        SSL_CTX_use_PrivateKey(tlsContext_, certificate.PrivateKey()) != 1) {
        ERR_clear_error();
        error_ = "cannot set up TLS with the test certificate";
        return false;
    }
    // Security level 0 and the cipher list let old algorithms through, and both protocol bounds
    // pin the version to TLS 1.0.
    if (options_.legacyTlsOnly) {
        SSL_CTX_set_security_level(tlsContext_, 0);
        if (SSL_CTX_set_min_proto_version(tlsContext_, TLS1_VERSION) != 1 ||
            SSL_CTX_set_max_proto_version(tlsContext_, TLS1_VERSION) != 1 ||
            SSL_CTX_set_cipher_list(tlsContext_, "DEFAULT:@SECLEVEL=0") != 1) {
            ERR_clear_error();
            error_ = "cannot limit TLS to version 1.0";
            return false;
        }
    }
    return true;
}

void LoopbackServer::AcceptLoop()
{
    BlockSigpipeInThisThread();
    for (;;) {
        pollfd entries[] = {{listenHandle_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // The stop is checked before accepting, so a stop ends the loop even with connections
        // still queued.
        if (entries[1].revents != 0) {
            break;
        }
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int handle =
            ::accept4(listenHandle_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (handle < 0) {
            // A failed accept is skipped and the loop polls again.
            continue;
        }
        if (!options_.concurrent) {
            // Without concurrency, the next connection is accepted only after this one has been
            // served.
            Serve(handle, peer);
            continue;
        }
        // Finished workers are joined before each new one starts, which keeps the list short.
        ReapFinishedWorkers();
        // The shared flag tells the reaper when joining the worker will not block.
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back({std::thread([this, handle, peer, done] {
                                BlockSigpipeInThisThread();
                                Serve(handle, peer);
                                *done = true;
                            }),
                            done});
    }
    // After a stop, every remaining worker is joined; the stop pipe has already ended their waits.
    for (auto& worker : workers_) {
        worker.thread.join();
    }
    workers_.clear();
}

void LoopbackServer::Serve(int handle, const sockaddr_in& peer)
{
    ConnectionRecord record;
    {
        // The connection lives in its own block, so its socket is closed before the record is
        // published.
        LoopbackConnection connection(handle, stopRead_, peer);
        record.peer = connection.Peer();
        // With TLS, the handler runs only after a completed handshake, and a failed handshake
        // still leaves a record with tls false.
        const bool ready = tlsContext_ == nullptr || connection.AcceptTls(tlsContext_);
        record.tls = tlsContext_ != nullptr && ready;
        if (ready && handler_) {
            handler_(connection);
        }
        record.received = connection.Received();
    }
    {
        const std::lock_guard lock(mutex_);
        records_.push_back(record);
    }
    // Notifying outside the lock lets woken waiters take it at once.
    recorded_.notify_all();
    if (options_.onConnection) {
        // The callback runs on the serving thread, outside the lock.
        options_.onConnection(record);
    }
}

void LoopbackServer::ReapFinishedWorkers()
{
    // Joins and removes each worker whose done flag is set, and keeps the rest.
    std::erase_if(workers_, [](Worker& worker) {
        if (!*worker.done) {
            return false;
        }
        worker.thread.join();
        return true;
    });
}

}  // namespace bootwell::test
