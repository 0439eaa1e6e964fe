/*
 * Wraps one accepted socket, optionally under server-side TLS, for a test's handler. Every wait
 * polls the socket together with the server's stop handle, so a stop ends any wait. Reads go
 * through ReadSome, which appends each chunk to received_ and sets peerClosed_ on end or failure.
 * ReadLine keeps surplus bytes in unread_, and Receive hands those out first. TLS calls go through
 * RunTls, which retries after polling for whatever OpenSSL wants, and a negative wait means no
 * deadline.
 */
#include "tests/support/LoopbackConnection.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

namespace bootwell::test {

namespace {

constexpr std::size_t ReadSize = 4096;

bool IsRetry(int error) { return error == EINTR || error == EAGAIN || error == EWOULDBLOCK; }

// SSL_write takes an int length, so larger counts are capped at INT_MAX and Send's loop sends the
// rest on later rounds.
int TlsLength(std::size_t length) { return static_cast<int>(std::min<std::size_t>(length, INT_MAX)); }

}  // namespace

LoopbackConnection::LoopbackConnection(int handle, int stopHandle, const sockaddr_in& peer)
    : handle_(handle), stopHandle_(stopHandle)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    peer_ = std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
}

LoopbackConnection::~LoopbackConnection()
{
    if (ssl_ != nullptr) {
        // A close_notify is sent only after a finished handshake on a socket still open, since
        // Reset sets the handle to -1.
        if (handle_ >= 0 && SSL_is_init_finished(ssl_)) {
            SSL_shutdown(ssl_);
        }
        SSL_free(ssl_);
        // Leaves no OpenSSL errors queued on this thread for later calls.
        ERR_clear_error();
    }
    if (handle_ >= 0) {
        ::close(handle_);
    }
}

bool LoopbackConnection::AcceptTls(SSL_CTX* context, Milliseconds wait)
{
    ssl_ = SSL_new(context);
    if (ssl_ == nullptr || SSL_set_fd(ssl_, handle_) != 1) {
        SSL_free(ssl_);
        ssl_ = nullptr;
        ERR_clear_error();
        return false;
    }
    SSL* ssl = ssl_;
    int ignored = 0;
    // The handshake runs until it is done, the deadline passes or a stop comes; on failure the SSL
    // object is freed and nulled, so the destructor neither shuts it down nor frees it again.
    if (RunTls([ssl] { return SSL_accept(ssl); }, DeadlineAfter(wait), ignored)) {
        return true;
    }
    SSL_free(ssl_);
    ssl_ = nullptr;
    return false;
}

bool LoopbackConnection::Send(std::string_view data)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        // Each round waits for room to write with no deadline, so only a stop or a poll failure
        // ends a stalled send.
        if (handle_ < 0 || WaitFor(POLLOUT, std::nullopt) != Wait::Ready) {
            return false;
        }
        const char* rest = data.data() + sent;
        const std::size_t left = data.size() - sent;
        if (ssl_ != nullptr) {
            SSL* ssl = ssl_;
            int written = 0;
            if (!RunTls([ssl, rest, left] { return SSL_write(ssl, rest, TlsLength(left)); }, std::nullopt, written)) {
                return false;
            }
            sent += static_cast<std::size_t>(written);
            continue;
        }
        // MSG_NOSIGNAL keeps a hung-up peer from raising SIGPIPE, and a retryable error counts as
        // 0 bytes so the loop polls again.
        const ssize_t written = ::send(handle_, rest, left, MSG_NOSIGNAL);
        if (written < 0 && !IsRetry(errno)) {
            return false;
        }
        sent += static_cast<std::size_t>(std::max<ssize_t>(written, 0));
    }
    return true;
}

std::optional<std::string> LoopbackConnection::Receive(Milliseconds wait)
{
    if (!unread_.empty()) {
        // Bytes buffered by ReadLine are returned whole, before anything new is read.
        return std::exchange(unread_, {});
    }
    return ReadSome(DeadlineAfter(wait));
}

std::optional<std::string> LoopbackConnection::ReadLine(Milliseconds wait)
{
    // One deadline covers all the reads needed for a single line.
    const auto deadline = DeadlineAfter(wait);
    for (;;) {
        const auto newline = unread_.find('\n');
        if (newline != std::string::npos) {
            // The line keeps its newline: with unread_ holding "a\nb", "a\n" is returned and "b"
            // stays.
            std::string line = unread_.substr(0, newline + 1);
            unread_.erase(0, newline + 1);
            return line;
        }
        const auto more = ReadSome(deadline);
        // A timeout, a stop or the end of input before a newline returns nothing, and the partial
        // line stays in unread_.
        if (!more) {
            return std::nullopt;
        }
        unread_ += *more;
    }
}

void LoopbackConnection::ReadUntilClosed()
{
    // Reads with no deadline until the peer closes, a read fails or a stop comes; each chunk still
    // lands in received_.
    while (ReadSome(std::nullopt)) {
    }
}

void LoopbackConnection::WaitForHangUp()
{
    if (handle_ >= 0) {
        // POLLRDHUP reports the peer shutting its writing side, and a stop also ends the wait.
        WaitFor(POLLRDHUP, std::nullopt);
    }
}

bool LoopbackConnection::Pause(Milliseconds pause)
{
    // Returns true after the whole pause and false as soon as the stop handle is readable; an
    // early poll return, such as EINTR, loops with the time left recomputed.
    const auto deadline = Clock::now() + pause;
    for (;;) {
        pollfd stop{stopHandle_, POLLIN, 0};
        const auto left = std::chrono::ceil<Milliseconds>(deadline - Clock::now()).count();
        const int result = ::poll(&stop, 1, static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX)));
        if (result > 0) {
            return false;
        }
        if (result == 0 && Clock::now() >= deadline) {
            return true;
        }
    }
}

void LoopbackConnection::Reset()
{
    if (handle_ < 0) {
        return;
    }
    // Linger on with a zero timeout makes close abort the connection with a reset rather than an
    // orderly close.
    const linger abortive{1, 0};
    ::setsockopt(handle_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(handle_);
    // -1 marks the socket gone, which Send, ReadSome, WaitForHangUp and the destructor check.
    handle_ = -1;
}

bool LoopbackConnection::Stopping() const
{
    pollfd stop{stopHandle_, POLLIN, 0};
    // A zero timeout only looks and never waits.
    return ::poll(&stop, 1, 0) > 0;
}

LoopbackConnection::Wait LoopbackConnection::WaitFor(short events, std::optional<Clock::time_point> deadline) const
{
    for (;;) {
        pollfd entries[] = {{handle_, events, 0}, {stopHandle_, POLLIN, 0}};
        int timeout = -1;
        if (deadline) {
            // Rounding up means 0.4 ms left polls for 1 ms rather than spinning at 0, and the
            // clamp keeps the timeout within poll's int range and never negative.
            const auto left = std::chrono::ceil<Milliseconds>(*deadline - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
        }
        const int result = ::poll(entries, 2, timeout);
        // EINTR restarts the poll with the time recomputed; any other poll failure counts as
        // stopped.
        if (result < 0 && errno != EINTR) {
            return Wait::Stopped;
        }
        // A stop wins over readiness when poll reports both.
        if (result > 0 && entries[1].revents != 0) {
            return Wait::Stopped;
        }
        if (result > 0) {
            return Wait::Ready;
        }
        // A zero result before the deadline loops and polls again.
        if (result == 0 && deadline && Clock::now() >= *deadline) {
            return Wait::TimedOut;
        }
    }
}

std::optional<LoopbackConnection::Clock::time_point> LoopbackConnection::DeadlineAfter(Milliseconds wait)
{
    if (wait < Milliseconds::zero()) {
        return std::nullopt;
    }
    return Clock::now() + wait;
}

std::optional<std::string> LoopbackConnection::ReadSome(std::optional<Clock::time_point> deadline)
{
    // Once the peer has closed or the socket was reset, nothing more is read.
    if (peerClosed_ || handle_ < 0) {
        return std::nullopt;
    }
    char buffer[ReadSize];
    std::size_t count = 0;
    if (ssl_ != nullptr) {
        // Bytes OpenSSL has already decrypted are read without polling, because the socket may
        // show nothing new.
        if (SSL_has_pending(ssl_) != 1 && WaitFor(POLLIN, deadline) != Wait::Ready) {
            return std::nullopt;
        }
        SSL* ssl = ssl_;
        int read = 0;
        if (!RunTls([ssl, &buffer] { return SSL_read(ssl, buffer, static_cast<int>(sizeof buffer)); }, deadline,
                    read)) {
            return std::nullopt;
        }
        count = static_cast<std::size_t>(read);
    } else {
        for (;;) {
            if (WaitFor(POLLIN, deadline) != Wait::Ready) {
                return std::nullopt;
            }
            const ssize_t read = ::recv(handle_, buffer, sizeof buffer, 0);
            if (read > 0) {
                count = static_cast<std::size_t>(read);
                break;
            }
            // Zero means the peer ended the stream; any error that is not a retry also ends
            // reading for good.
            if (read == 0 || !IsRetry(errno)) {
                peerClosed_ = true;
                return std::nullopt;
            }
        }
    }
    std::string chunk(buffer, count);
    // Every chunk, including those ReadLine buffers, is appended to received_, the full record of
    // what arrived.
    received_ += chunk;
    return chunk;
}

// Repeats one TLS call until it completes; a failure other than a wait that
// ended means the connection is of no further use.
template <typename Call>
bool LoopbackConnection::RunTls(Call call, std::optional<Clock::time_point> deadline, int& result)
{
    for (;;) {
        // The queue is cleared first so that SSL_get_error judges only this call.
        ERR_clear_error();
        result = call();
        if (result > 0) {
            return true;
        }
        // Any error other than a wanted read or write, including a clean TLS close, marks the peer
        // closed.
        const int error = SSL_get_error(ssl_, result);
        ERR_clear_error();
        short events = 0;
        if (error == SSL_ERROR_WANT_READ) {
            events = POLLIN;
        } else if (error == SSL_ERROR_WANT_WRITE) {
            events = POLLOUT;
        } else {
            peerClosed_ = true;
            return false;
        }
        if (WaitFor(events, deadline) != Wait::Ready) {
            return false;
        }
    }
}

}  // namespace bootwell::test
