/*
 * Drives one client connection for a probe. Create opens a non-blocking socket, BindTo may fix its
 * source, and Connect connects and, in SSL mode, does the TLS handshake with the context InitSsl
 * made; StartTls upgrades a plain connection later. Send and Receive then move data. Each call's
 * deadline is the earlier of timeoutSeconds_ from now and the limit set by LimitTo. Every failure
 * is thrown as a SocketFailure whose Step names the failing call. Close reports a close error
 * while Abort, used by the destructor, stays silent; both drop the TLS session and context.
 */
#include "probe/ClientSocket.h"

#include "probe/SocketWait.h"
#include "probe/TlsSession.h"

#include "SocketApi.h"

#include <algorithm>

namespace bootwell {

namespace {

constexpr std::string_view CreateFailed = "Create";
constexpr std::string_view BindFailed = "Bind";
constexpr std::string_view ConnectFailed = "Connect";
constexpr std::string_view SendTimedOut = "Send timeout";
constexpr std::string_view SendFailed = "Send";
constexpr std::string_view ReceiveTimedOut = "Receive timeout";
constexpr std::string_view ReceiveFailed = "Receive";
constexpr std::string_view CloseFailed = "Close";

// The step is left empty here; Fail fills it in.
SocketFailure Failure(SocketFailure::Kind kind) { return {{}, kind, {}}; }

SocketFailure SystemFailure(int error) { return {{}, SocketFailure::Kind::SystemError, SocketErrorText(error)}; }

SocketFailure TlsFailure(std::string reason) { return {{}, SocketFailure::Kind::TlsFailed, std::move(reason)}; }

// 0 once connected, else the error; TimedOutError when the deadline passed.
int ConnectWithin(SocketHandle handle, const sockaddr_in& address, SocketClock::time_point deadline)
{
    if (::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return 0;
    }
    // The socket is non-blocking, so the connect goes on in the background.
    const int error = LastSocketError();
    if (!ConnectInProgress(error)) {
        return error;
    }
    // Writable means the connect either finished or failed; the pending socket error then tells
    // which.
    if (WaitFor(handle, true, deadline) == Wait::TimedOut) {
        return TimedOutError;
    }
    return PendingSocketError(handle);
}

SocketFailure ConnectFailure(int error)
{
    // Refusals and time-outs get their own kinds; any other error carries the system's text.
    if (IsRefused(error)) {
        return Failure(SocketFailure::Kind::Refused);
    }
    if (error == TimedOutError) {
        return Failure(SocketFailure::Kind::ConnectTimedOut);
    }
    return SystemFailure(error);
}

// A call that only has to wait for the socket is tried again.
bool IsRetry(int error) { return IsInterrupted(error) || WouldBlock(error); }

}  // namespace

ClientSocket::ClientSocket() = default;

ClientSocket::~ClientSocket() { Abort(); }

// Never returns: the failure is always thrown.
void ClientSocket::Fail(std::string_view step, SocketFailure failure)
{
    failure.Step = step;
    throw failure;
}

void ClientSocket::Create(int type, int timeoutSeconds, bool sslMode)
{
    // Lets one object be reused: the previous socket is closed first.
    if (handle_ != NoSocket) {
        CloseSocket(handle_);
        handle_ = NoSocket;
    }
    // The session was tied to the old handle; the TLS context is kept.
    ssl_.reset();
    timeoutSeconds_ = timeoutSeconds;
    sslMode_ = sslMode;
    // Non-blocking, so that every wait, the connect and the handshake
    // included, ends at the time-out.
    handle_ = OpenSocket(type);
    if (handle_ == NoSocket) {
        Fail(CreateFailed, SystemFailure(LastSocketError()));
    }
}

void ClientSocket::InitSsl(bool clientMode, const char* certificateFile, const char* keyFile)
{
    TlsSetupFailure failure;
    std::unique_ptr<TlsContext> context = TlsContext::Make(clientMode, certificateFile, keyFile, failure);
    if (!context) {
        // TlsContext::Make names the TLS step that failed.
        Fail(failure.Step, TlsFailure(std::move(failure.Reason)));
    }
    sslContext_ = std::move(context);
    sslMode_ = true;
}

void ClientSocket::LimitTo(SocketClock::time_point limit) { limit_ = limit; }

// For example, with a 10-second time-out and a limit 3 seconds away, the call gets 3 seconds.
SocketClock::time_point ClientSocket::CallDeadline() const { return std::min(DeadlineAfter(timeoutSeconds_), limit_); }

void ClientSocket::BindTo(const sockaddr_in& source)
{
    if (::bind(handle_, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
        Fail(BindFailed, SystemFailure(LastSocketError()));
    }
}

void ClientSocket::Connect(const sockaddr_in& address)
{
    const auto deadline = CallDeadline();
    if (const int error = ConnectWithin(handle_, address, deadline); error != 0) {
        Fail(ConnectFailed, ConnectFailure(error));
    }
    if (sslMode_) {
        // The handshake shares the connect's deadline, so both together fit one time-out.
        Handshake(deadline);
    }
}

void ClientSocket::StartTls()
{
    sslMode_ = true;
    // For a plain connection already open; the handshake gets a fresh deadline.
    Handshake(CallDeadline());
}

void ClientSocket::Handshake(SocketClock::time_point deadline)
{
    // Dropped first, so a failed handshake leaves no stale session behind.
    ssl_.reset();
    if (!sslContext_) {
        Fail(TlsStep::Session, TlsFailure("no TLS context"));
    }
    TlsSetupFailure failure;
    ssl_ = TlsSession::Make(*sslContext_, handle_, failure);
    if (!ssl_) {
        Fail(failure.Step, TlsFailure(std::move(failure.Reason)));
    }
    // An orderly refusal leaves no usable connection either.
    TlsResult handshake = ssl_->Handshake(deadline);
    if (handshake.Outcome == TlsOutcome::TimedOut) {
        Fail(TlsStep::Handshake, Failure(SocketFailure::Kind::HandshakeTimedOut));
    }
    if (handshake.Outcome != TlsOutcome::Done) {
        Fail(TlsStep::Handshake, TlsFailure(std::move(handshake.Reason)));
    }
}

void ClientSocket::Send(const char* data, std::size_t length)
{
    if (handle_ == NoSocket) {
        Fail(SendFailed, SystemFailure(NotConnectedError));
    }
    const auto deadline = CallDeadline();
    // Waits for writability first, so a peer that takes nothing times out before any byte is
    // written.
    if (WaitFor(handle_, true, deadline) == Wait::TimedOut) {
        Fail(SendTimedOut, Failure(SocketFailure::Kind::SendTimedOut));
    }
    if (sslMode_ && ssl_) {
        if (length == 0) {
            return;
        }
        TlsResult result = ssl_->Write(data, length, deadline);
        if (result.Outcome == TlsOutcome::TimedOut) {
            Fail(SendTimedOut, Failure(SocketFailure::Kind::SendTimedOut));
        }
        // Nothing written because the connection closed is no success.
        if (result.Outcome != TlsOutcome::Done) {
            Fail(SendFailed, TlsFailure(std::move(result.Reason)));
        }
        return;
    }
    // Read like ConnectWithin's result: 0 when all was sent, TimedOutError past the deadline, else
    // a system error.
    const int error = SendAll(handle_, data, length, deadline);
    if (error == TimedOutError) {
        Fail(SendTimedOut, Failure(SocketFailure::Kind::SendTimedOut));
    }
    if (error != 0) {
        Fail(SendFailed, SystemFailure(error));
    }
}

std::size_t ClientSocket::Receive(char* buffer, std::size_t capacity)
{
    if (handle_ == NoSocket) {
        Fail(ReceiveFailed, SystemFailure(NotConnectedError));
    }
    const auto deadline = CallDeadline();
    const bool tls = sslMode_ && ssl_;
    // Data the TLS layer already holds would never make the socket readable.
    const bool buffered = tls && ssl_->HasBuffered();
    // A plain socket waits for readability, so recv is not tried on an empty socket.
    if (!buffered && WaitFor(handle_, false, deadline) == Wait::TimedOut) {
        Fail(ReceiveTimedOut, Failure(SocketFailure::Kind::ReceiveTimedOut));
    }
    if (tls) {
        TlsResult result = ssl_->Read(buffer, capacity, deadline);
        switch (result.Outcome) {
        case TlsOutcome::Done:
            return result.Bytes;
        case TlsOutcome::PeerClosed:
            // A peer's close reads as 0 bytes, as a plain recv reports the end of the stream.
            return 0;
        case TlsOutcome::TimedOut:
            // Fail throws, so this case never runs on into Failed.
            Fail(ReceiveTimedOut, Failure(SocketFailure::Kind::ReceiveTimedOut));
        case TlsOutcome::Failed:
            break;
        }
        Fail(ReceiveFailed, TlsFailure(std::move(result.Reason)));
    }
    for (;;) {
        const long received = ReceiveSome(handle_, buffer, capacity);
        // 0 means the peer closed the connection and is returned as is.
        if (received >= 0) {
            return static_cast<std::size_t>(received);
        }
        const int error = LastSocketError();
        if (!IsRetry(error)) {
            Fail(ReceiveFailed, SystemFailure(error));
        }
        // An interrupted call is retried at once; one that would block first waits again, up to
        // the same deadline.
        if (!IsInterrupted(error) && WaitFor(handle_, false, deadline) == Wait::TimedOut) {
            Fail(ReceiveTimedOut, Failure(SocketFailure::Kind::ReceiveTimedOut));
        }
    }
}

bool ClientSocket::Readable() const
{
    if (handle_ == NoSocket) {
        return false;
    }
    if (sslMode_ && ssl_ && ssl_->HasBuffered()) {
        return true;
    }
    // Passing now as the deadline checks readability without waiting.
    return WaitFor(handle_, false, SocketClock::now()) == Wait::Ready;
}

std::optional<PeerCertificate> ClientSocket::PeerCertificateShown() const
{
    // A plain connection, or one with no session yet, has shown no certificate.
    if (!sslMode_ || !ssl_) {
        return std::nullopt;
    }
    return ssl_->PeerCertificateShown();
}

void ClientSocket::Close()
{
    if (handle_ == NoSocket) {
        return;
    }
    const int result = CloseSocket(handle_);
    // The error is read right after the close, before any other call can change it.
    const int error = LastSocketError();
    // Closing releases the handle even when it reports an error; closing it
    // again later could close another socket or file that got the same number.
    handle_ = NoSocket;
    // The context goes too, so later TLS use needs InitSsl again; otherwise Handshake fails with
    // "no TLS context".
    ReleaseSsl();
    if (result != 0) {
        Fail(CloseFailed, SystemFailure(error));
    }
}

// Ignores any close error and throws nothing, so the destructor can call it.
void ClientSocket::Abort() noexcept
{
    if (handle_ != NoSocket) {
        CloseSocket(handle_);
        handle_ = NoSocket;
    }
    ReleaseSsl();
}

void ClientSocket::ReleaseSsl() noexcept
{
    ssl_.reset();
    sslContext_.reset();
}

}  // namespace bootwell
