/*
 * Wraps one accepted socket, plain or over TLS, for a test's handler. Every wait goes through
 * WaitFor, which polls the socket together with the stop handle, so the stop signal ends any wait.
 * ReadSome is the one path that reads; it appends each chunk to received_. Receive and ReadLine
 * share the unread_ buffer, where ReadLine leaves bytes past a line end. RunTls repeats a TLS
 * call, waiting for whatever direction it asks for, so the plain and TLS paths of Send and
 * ReadSome share one waiting rule.
 */
#include "tools/loopback/LoopbackConnection.h"

#include "tools/loopback/LoopbackPlatform.h"
#include "tools/loopback/TlsStream.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace bootwell {

namespace {

constexpr std::size_t ReadSize = 4096;

bool IsRetry(int error) { return IsInterrupted(error) || WouldBlock(error); }

// Rounds up, so 0.4 ms left polls for 1 ms instead of 0. A passed deadline gives 0, and a very
// distant one is capped at INT_MAX.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

}  // namespace

LoopbackConnection::LoopbackConnection(SocketHandle handle, SocketHandle stopHandle, const sockaddr_in& peer)
    : handle_(handle), stopHandle_(stopHandle)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    peer_ = std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
}

LoopbackConnection::~LoopbackConnection()
{
    // After Reset the handle is gone, so no TLS close notice is written to a closed socket. The
    // stream is released before the socket it runs over is closed.
    if (tls_ && handle_ != NoSocket) {
        tls_->Close();
    }
    tls_.reset();
    if (handle_ != NoSocket) {
        CloseSocket(handle_);
    }
}

bool LoopbackConnection::StartTls(std::unique_ptr<TlsStream> stream, Milliseconds wait)
{
    tls_ = std::move(stream);
    int ignored = 0;
    if (tls_ && RunTls([this] { return tls_->Accept(); }, DeadlineAfter(wait), ignored)) {
        return true;
    }
    // A null stream or a failed handshake leaves tls_ empty, so Tls() reports false.
    tls_.reset();
    return false;
}

bool LoopbackConnection::Send(std::string_view data)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        // Waits for room without a deadline; only the stop signal, a poll error or an earlier
        // Reset ends it.
        if (handle_ == NoSocket || WaitFor(POLLOUT, std::nullopt) != Wait::Ready) {
            return false;
        }
        const char* rest = data.data() + sent;
        const std::size_t left = data.size() - sent;
        if (tls_) {
            int written = 0;
            if (!RunTls([this, rest, left] { return tls_->Write(rest, left); }, std::nullopt, written)) {
                return false;
            }
            // RunTls succeeds only when the write returned a positive count, so `sent` always
            // grows here.
            sent += static_cast<std::size_t>(written);
            continue;
        }
        const long written = SendSome(handle_, rest, left);
        if (written < 0 && !IsRetry(LastSocketError())) {
            return false;
        }
        // A retryable error counts as nothing sent, and the loop waits for room again.
        sent += static_cast<std::size_t>(std::max<long>(written, 0));
    }
    return true;
}

bool LoopbackConnection::Trickle(std::string_view data, Milliseconds pause)
{
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Each byte comes after a pause, so "abc" with 100 ms takes about 300 ms.
        if (!Pause(pause) || !Send(data.substr(i, 1))) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> LoopbackConnection::Receive(Milliseconds wait)
{
    if (!unread_.empty()) {
        // Bytes ReadLine left behind go first; they are already in received_.
        return std::exchange(unread_, {});
    }
    return ReadSome(DeadlineAfter(wait));
}

std::optional<std::string> LoopbackConnection::ReadLine(Milliseconds wait)
{
    // One deadline covers every read for the line, however many chunks it takes.
    const auto deadline = DeadlineAfter(wait);
    for (;;) {
        const auto newline = unread_.find('\n');
        if (newline != std::string::npos) {
            std::string line = unread_.substr(0, newline + 1);
            unread_.erase(0, newline + 1);
            return line;
        }
        const auto more = ReadSome(deadline);
        if (!more) {
            // On timeout the partial line stays in unread_, where the next Receive or ReadLine
            // finds it.
            return std::nullopt;
        }
        unread_ += *more;
    }
}

void LoopbackConnection::ReadUntilClosed()
{
    while (ReadSome(std::nullopt)) {
    }
}

bool LoopbackConnection::Pause(Milliseconds pause)
{
    const auto deadline = Clock::now() + pause;
    for (;;) {
        pollfd stop{stopHandle_, POLLIN, 0};
        const int result = PollSockets(&stop, 1, MillisecondsUntil(deadline));
        // Any readiness of the stop handle ends the pause early with false.
        if (result > 0) {
            return false;
        }
        // An early, interrupted or failed poll loops until the deadline has really passed.
        if (result == 0 && Clock::now() >= deadline) {
            return true;
        }
    }
}

void LoopbackConnection::Reset()
{
    if (handle_ == NoSocket) {
        return;
    }
    // Linger on with a zero timeout makes the close send a TCP reset.
    const linger abortive{1, 0};
    ::setsockopt(handle_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
    CloseSocket(handle_);
    // Later Send, ReadSome and the destructor see NoSocket and leave the handle alone.
    handle_ = NoSocket;
}

bool LoopbackConnection::Stopping() const
{
    pollfd stop{stopHandle_, POLLIN, 0};
    return PollSockets(&stop, 1, 0) > 0;
}

LoopbackConnection::Wait LoopbackConnection::WaitFor(short events, std::optional<Clock::time_point> deadline) const
{
    for (;;) {
        pollfd entries[] = {{handle_, events, 0}, {stopHandle_, POLLIN, 0}};
        const int timeout = deadline ? MillisecondsUntil(*deadline) : -1;
        const int result = PollSockets(entries, 2, timeout);
        if (result < 0 && !IsInterrupted(LastSocketError())) {
            return Wait::Stopped;
        }
        // The stop handle is checked first, so stopping wins over data that is ready at the same
        // time.
        if (result > 0 && entries[1].revents != 0) {
            return Wait::Stopped;
        }
        if (result > 0) {
            return Wait::Ready;
        }
        // A poll that returns before the deadline, or an interrupted one, polls again.
        if (result == 0 && deadline && Clock::now() >= *deadline) {
            return Wait::TimedOut;
        }
    }
}

std::optional<LoopbackConnection::Clock::time_point> LoopbackConnection::DeadlineAfter(Milliseconds wait)
{
    // NoLimit, or any negative wait, means no deadline; zero gives a deadline already due.
    if (wait < Milliseconds::zero()) {
        return std::nullopt;
    }
    return Clock::now() + wait;
}

std::optional<std::string> LoopbackConnection::ReadSome(std::optional<Clock::time_point> deadline)
{
    if (peerClosed_ || handle_ == NoSocket) {
        return std::nullopt;
    }
    char buffer[ReadSize];
    std::size_t count = 0;
    if (tls_) {
        // TLS may hold decrypted bytes already read from the socket, which a poll would not show.
        if (!tls_->HasPending() && WaitFor(POLLIN, deadline) != Wait::Ready) {
            return std::nullopt;
        }
        int read = 0;
        if (!RunTls([this, &buffer] { return tls_->Read(buffer, sizeof buffer); }, deadline, read)) {
            return std::nullopt;
        }
        count = static_cast<std::size_t>(read);
    } else {
        for (;;) {
            if (WaitFor(POLLIN, deadline) != Wait::Ready) {
                return std::nullopt;
            }
            const long read = ReceiveSome(handle_, buffer, sizeof buffer);
            if (read > 0) {
                count = static_cast<std::size_t>(read);
                break;
            }
            // Zero bytes is an orderly close; a non-retryable error is treated the same way.
            if (read == 0 || !IsRetry(LastSocketError())) {
                peerClosed_ = true;
                return std::nullopt;
            }
        }
    }
    std::string chunk(buffer, count);
    received_ += chunk;
    return chunk;
}

// Repeats one TLS call until it completes; a failure other than a wait that
// ended means the connection is of no further use.
template <typename Call>
bool LoopbackConnection::RunTls(Call call, std::optional<Clock::time_point> deadline, int& result)
{
    for (;;) {
        const TlsStream::Result step = call();
        result = step.Value;
        if (step.Value > 0) {
            return true;
        }
        // A failure, or no progress with nothing to wait for, ends the connection for good. A wait
        // that times out or stops leaves peerClosed_ unset.
        if (step.Wanted == TlsStream::Want::Failed || step.Wanted == TlsStream::Want::Nothing) {
            peerClosed_ = true;
            return false;
        }
        if (WaitFor(step.Wanted == TlsStream::Want::Read ? POLLIN : POLLOUT, deadline) != Wait::Ready) {
            return false;
        }
    }
}

}  // namespace bootwell
