#include "probe/TlsSession.h"

#include "SocketApi.h"

#define SECURITY_WIN32
// schannel.h brings the certificate functions of wincrypt.h along.
#include <schannel.h>
#include <security.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace bootwell {

namespace {

// Every version Schannel knows for a client, older builds of the server
// speaking only TLS 1.0; the platform's own policy still removes what it no
// longer allows. TLS 1.3 would need SCH_CREDENTIALS, which older Windows
// refuses altogether, and a service that speaks 1.3 speaks 1.2 as well.
constexpr DWORD EveryProtocol =
    SP_PROT_SSL3_CLIENT | SP_PROT_TLS1_0_CLIENT | SP_PROT_TLS1_1_CLIENT | SP_PROT_TLS1_2_CLIENT;

// A stream of records, no client certificate, and the server's certificate
// accepted as it is: the probe trusts no peer, it only asks whether one
// speaks TLS.
constexpr ULONG RequestFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                               ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_MANUAL_CRED_VALIDATION |
                               ISC_REQ_USE_SUPPLIED_CREDS;

// A FILETIME counts 100-nanosecond ticks from 1601; Unix time counts
// seconds from 1970.
constexpr std::int64_t TicksPerSecond = 10'000'000;
constexpr std::int64_t TicksBefore1970 = 116'444'736'000'000'000;

std::int64_t UnixTime(const FILETIME& time)
{
    ULARGE_INTEGER ticks{};
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    return (static_cast<std::int64_t>(ticks.QuadPart) - TicksBefore1970) / TicksPerSecond;
}

// The certificate Schannel gave us, freed when it goes.
class CertificateContext {
public:
    explicit CertificateContext(PCCERT_CONTEXT context) : context_(context) {}
    ~CertificateContext() { CertFreeCertificateContext(context_); }
    CertificateContext(const CertificateContext&) = delete;
    CertificateContext& operator=(const CertificateContext&) = delete;

private:
    PCCERT_CONTEXT context_;
};

// What CryptDecodeObjectEx allocated.
struct DecodedFree {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// A DNS name as the certificate holds it, in UTF-16: only ASCII is a name
// a client could have asked for, so anything else is kept as a byte that
// AddName refuses.
std::string AsciiOf(const wchar_t* name)
{
    std::string text;
    for (; name != nullptr && *name != L'\0'; ++name) {
        text += *name < 0x80 ? static_cast<char>(*name) : '\x7f';
    }
    return text;
}

// The DNS names of its subject alternative names; where it has none, the
// common name of its subject.
void AddNames(PCCERT_CONTEXT certificate, PeerCertificate& shown)
{
    const CERT_INFO& info = *certificate->pCertInfo;
    const CERT_EXTENSION* extension = CertFindExtension(szOID_SUBJECT_ALT_NAME2, info.cExtension, info.rgExtension);
    CERT_ALT_NAME_INFO* names = nullptr;
    DWORD size = 0;
    if (extension != nullptr &&
        CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData, extension->Value.cbData,
                            CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size)) {
        const std::unique_ptr<CERT_ALT_NAME_INFO, DecodedFree> held(names);
        for (DWORD i = 0; i < names->cAltEntry; ++i) {
            if (names->rgAltEntry[i].dwAltNameChoice == CERT_ALT_NAME_DNS_NAME) {
                shown.AddName(AsciiOf(names->rgAltEntry[i].pwszDNSName));
            }
        }
    }
    if (!shown.Names.empty()) {
        return;
    }
    std::array<char, PeerCertificate::LongestName + 2> common{};
    const DWORD length = CertGetNameStringA(certificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME),
                                            common.data(), static_cast<DWORD>(common.size()));
    if (length > 1) {
        shown.AddName(std::string_view(common.data(), length - 1));
    }
}

// One record with its framing.
constexpr std::size_t ReceiveChunk = 16 * 1024 + 512;

// Schannel's reasons are the system's texts; these join them.
constexpr const char* PeerClosedReason = "the peer closed the connection";
constexpr const char* NoTlsReason = "the peer's answer is not TLS";

std::string SecurityReason(SECURITY_STATUS status) { return SocketErrorText(static_cast<int>(status)); }

// Every TLS record begins with its type (a cipher change, an alert, a
// handshake message, application data) and version 3.x. Schannel would
// take a mail greeting for the start of a long record and wait for the
// rest of it.
bool StartsLikeTlsRecords(std::string_view received)
{
    constexpr unsigned char FirstType = 20;
    constexpr unsigned char LastType = 23;
    constexpr unsigned char MajorVersion = 3;
    if (received.empty()) {
        return true;
    }
    const auto type = static_cast<unsigned char>(received[0]);
    return type >= FirstType && type <= LastType &&
           (received.size() < 2 || static_cast<unsigned char>(received[1]) == MajorVersion);
}

// A token Schannel allocated for us to send.
class OutputToken {
public:
    OutputToken() : buffer_{0, SECBUFFER_TOKEN, nullptr}, description_{SECBUFFER_VERSION, 1, &buffer_} {}
    ~OutputToken()
    {
        if (buffer_.pvBuffer != nullptr) {
            FreeContextBuffer(buffer_.pvBuffer);
        }
    }
    OutputToken(const OutputToken&) = delete;
    OutputToken& operator=(const OutputToken&) = delete;

    SecBufferDesc* Description() { return &description_; }
    const char* Data() const { return static_cast<const char*>(buffer_.pvBuffer); }
    std::size_t Size() const { return buffer_.pvBuffer != nullptr ? buffer_.cbBuffer : 0; }

private:
    SecBuffer buffer_;
    SecBufferDesc description_;
};

// What Schannel made (a handshake token or a record), all of it, in the
// words of a TLS call.
TlsResult SendOutput(SocketHandle handle, const char* data, std::size_t length, SocketClock::time_point deadline)
{
    const int error = SendAll(handle, data, length, deadline);
    if (error == TimedOutError) {
        return {TlsOutcome::TimedOut, 0, {}};
    }
    if (error != 0) {
        return {TlsOutcome::Failed, 0, SocketErrorText(error)};
    }
    return {TlsOutcome::Done, 0, {}};
}

// Appends what arrives next; PeerClosed when the connection has ended.
TlsResult ReceiveMore(SocketHandle handle, std::string& incoming, SocketClock::time_point deadline)
{
    std::array<char, ReceiveChunk> chunk{};
    for (;;) {
        const long received = ReceiveSome(handle, chunk.data(), chunk.size());
        if (received > 0) {
            incoming.append(chunk.data(), static_cast<std::size_t>(received));
            return {TlsOutcome::Done, static_cast<std::size_t>(received), {}};
        }
        if (received == 0) {
            return {TlsOutcome::PeerClosed, 0, PeerClosedReason};
        }
        const int error = LastSocketError();
        if (!WouldBlock(error) && !IsInterrupted(error)) {
            return {TlsOutcome::Failed, 0, SocketErrorText(error)};
        }
        if (WaitFor(handle, false, deadline) == Wait::TimedOut) {
            return {TlsOutcome::TimedOut, 0, {}};
        }
    }
}

}  // namespace

struct TlsContext::State {
    CredHandle credentials{};
    ~State() { FreeCredentialsHandle(&credentials); }
};

TlsContext::TlsContext(std::unique_ptr<State> state) : state_(std::move(state)) {}

TlsContext::~TlsContext() = default;

std::unique_ptr<TlsContext> TlsContext::Make(bool clientMode, const char* certificateFile, const char* keyFile,
                                             TlsSetupFailure& failure)
{
    // Schannel serves only as the probe's client here; a server would need
    // a certificate from the system's store.
    if (!clientMode) {
        failure = {TlsStep::Context, "Schannel serves here as a client only"};
        return nullptr;
    }
    // Schannel takes client certificates from a certificate store, never
    // from PEM files; the probe passes none.
    if (certificateFile != nullptr && keyFile != nullptr) {
        failure = {TlsStep::Certificate, "Schannel takes no certificate files"};
        return nullptr;
    }
    SCHANNEL_CRED settings{};
    settings.dwVersion = SCHANNEL_CRED_VERSION;
    settings.grbitEnabledProtocols = EveryProtocol;
    settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    CredHandle credentials{};
    const SECURITY_STATUS status =
        AcquireCredentialsHandleA(nullptr, const_cast<char*>(UNISP_NAME_A), SECPKG_CRED_OUTBOUND, nullptr, &settings,
                                  nullptr, nullptr, &credentials, nullptr);
    if (status != SEC_E_OK) {
        failure = {TlsStep::Context, SecurityReason(status)};
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->credentials = credentials;
    return std::unique_ptr<TlsContext>(new TlsContext(std::move(state)));
}

struct TlsSession::State {
    CredHandle* credentials = nullptr;
    SocketHandle handle = NoSocket;
    CtxtHandle context{};
    bool contextMade = false;
    SecPkgContext_StreamSizes sizes{};
    // Received bytes not yet decrypted, and decrypted bytes not yet read.
    std::string incoming;
    std::string plain;

    ~State()
    {
        if (contextMade) {
            DeleteSecurityContext(&context);
        }
    }

    // Runs the handshake from its current status until it completes; also
    // used when the server asks to negotiate again.
    TlsResult Negotiate(SECURITY_STATUS status, SocketClock::time_point deadline);
    // One call of the handshake, given what the server has said so far.
    SECURITY_STATUS Step(bool withInput, OutputToken& token);
};

SECURITY_STATUS TlsSession::State::Step(bool withInput, OutputToken& token)
{
    std::array<SecBuffer, 2> input{{{static_cast<unsigned long>(incoming.size()), SECBUFFER_TOKEN, incoming.data()},
                                    {0, SECBUFFER_EMPTY, nullptr}}};
    SecBufferDesc inputDescription{SECBUFFER_VERSION, static_cast<unsigned long>(input.size()), input.data()};
    unsigned long attributes = 0;
    const SECURITY_STATUS status = InitializeSecurityContextA(
        credentials, contextMade ? &context : nullptr, nullptr, RequestFlags, 0, 0,
        withInput ? &inputDescription : nullptr, 0, &context, token.Description(), &attributes, nullptr);
    if (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK || status == SEC_I_INCOMPLETE_CREDENTIALS) {
        contextMade = true;
    }
    // An incomplete message consumed nothing, and a request for a client
    // certificate is answered with the same input again; otherwise only the
    // bytes the server sent beyond this step are kept.
    if (withInput && status != SEC_E_INCOMPLETE_MESSAGE && status != SEC_I_INCOMPLETE_CREDENTIALS) {
        incoming = input[1].BufferType == SECBUFFER_EXTRA ? incoming.substr(incoming.size() - input[1].cbBuffer)
                                                          : std::string();
    }
    return status;
}

TlsResult TlsSession::State::Negotiate(SECURITY_STATUS status, SocketClock::time_point deadline)
{
    for (;;) {
        if (status == SEC_E_OK) {
            status = QueryContextAttributesA(&context, SECPKG_ATTR_STREAM_SIZES, &sizes);
            if (status != SEC_E_OK) {
                return {TlsOutcome::Failed, 0, SecurityReason(status)};
            }
            return {TlsOutcome::Done, 0, {}};
        }
        if (status != SEC_I_CONTINUE_NEEDED && status != SEC_E_INCOMPLETE_MESSAGE &&
            status != SEC_I_INCOMPLETE_CREDENTIALS) {
            return {TlsOutcome::Failed, 0, SecurityReason(status)};
        }
        const bool needsMore =
            status == SEC_E_INCOMPLETE_MESSAGE || (status == SEC_I_CONTINUE_NEEDED && incoming.empty());
        if (needsMore) {
            TlsResult received = ReceiveMore(handle, incoming, deadline);
            if (received.Outcome != TlsOutcome::Done) {
                return received;
            }
        }
        if (!StartsLikeTlsRecords(incoming)) {
            return {TlsOutcome::Failed, 0, NoTlsReason};
        }
        OutputToken token;
        status = Step(true, token);
        if (token.Size() > 0) {
            TlsResult sent = SendOutput(handle, token.Data(), token.Size(), deadline);
            if (sent.Outcome != TlsOutcome::Done) {
                return sent;
            }
        }
    }
}

TlsSession::TlsSession(std::unique_ptr<State> state) : state_(std::move(state)) {}

TlsSession::~TlsSession() = default;

std::unique_ptr<TlsSession> TlsSession::Make(TlsContext& context, SocketHandle handle, TlsSetupFailure& /*failure*/)
{
    auto state = std::make_unique<State>();
    state->credentials = &context.state_->credentials;
    state->handle = handle;
    return std::unique_ptr<TlsSession>(new TlsSession(std::move(state)));
}

TlsResult TlsSession::Handshake(SocketClock::time_point deadline)
{
    OutputToken hello;
    const SECURITY_STATUS status = state_->Step(false, hello);
    if (status != SEC_I_CONTINUE_NEEDED) {
        return {TlsOutcome::Failed, 0, SecurityReason(status)};
    }
    TlsResult sent = SendOutput(state_->handle, hello.Data(), hello.Size(), deadline);
    if (sent.Outcome != TlsOutcome::Done) {
        return sent;
    }
    return state_->Negotiate(status, deadline);
}

TlsResult TlsSession::Write(const char* data, std::size_t length, SocketClock::time_point deadline)
{
    const SecPkgContext_StreamSizes& sizes = state_->sizes;
    std::string record(sizes.cbHeader + sizes.cbMaximumMessage + sizes.cbTrailer, '\0');
    for (std::size_t offset = 0; offset < length;) {
        const std::size_t size = std::min<std::size_t>(length - offset, sizes.cbMaximumMessage);
        char* header = record.data();
        char* body = header + sizes.cbHeader;
        std::copy_n(data + offset, size, body);
        std::array<SecBuffer, 4> buffers{{{sizes.cbHeader, SECBUFFER_STREAM_HEADER, header},
                                          {static_cast<unsigned long>(size), SECBUFFER_DATA, body},
                                          {sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, body + size},
                                          {0, SECBUFFER_EMPTY, nullptr}}};
        SecBufferDesc description{SECBUFFER_VERSION, static_cast<unsigned long>(buffers.size()), buffers.data()};
        const SECURITY_STATUS status = EncryptMessage(&state_->context, 0, &description, 0);
        if (status != SEC_E_OK) {
            return {TlsOutcome::Failed, 0, SecurityReason(status)};
        }
        const std::size_t total = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
        TlsResult sent = SendOutput(state_->handle, record.data(), total, deadline);
        if (sent.Outcome != TlsOutcome::Done) {
            return sent;
        }
        offset += size;
    }
    return {TlsOutcome::Done, length, {}};
}

TlsResult TlsSession::Read(char* buffer, std::size_t capacity, SocketClock::time_point deadline)
{
    State& state = *state_;
    for (;;) {
        if (!state.plain.empty()) {
            const std::size_t count = std::min(capacity, state.plain.size());
            std::copy_n(state.plain.data(), count, buffer);
            state.plain.erase(0, count);
            return {TlsOutcome::Done, count, {}};
        }
        if (!state.incoming.empty()) {
            std::array<SecBuffer, 4> buffers{
                {{static_cast<unsigned long>(state.incoming.size()), SECBUFFER_DATA, state.incoming.data()},
                 {0, SECBUFFER_EMPTY, nullptr},
                 {0, SECBUFFER_EMPTY, nullptr},
                 {0, SECBUFFER_EMPTY, nullptr}}};
            SecBufferDesc description{SECBUFFER_VERSION, static_cast<unsigned long>(buffers.size()), buffers.data()};
            const SECURITY_STATUS status = DecryptMessage(&state.context, &description, 0, nullptr);
            if (status == SEC_I_CONTEXT_EXPIRED) {
                return {TlsOutcome::PeerClosed, 0, PeerClosedReason};  // the server's close notice
            }
            if (status != SEC_E_INCOMPLETE_MESSAGE) {
                // The buffers point into `incoming`, which is replaced last.
                std::string extra;
                for (const SecBuffer& part : buffers) {
                    if (part.BufferType == SECBUFFER_DATA && status == SEC_E_OK) {
                        state.plain.append(static_cast<const char*>(part.pvBuffer), part.cbBuffer);
                    } else if (part.BufferType == SECBUFFER_EXTRA) {
                        extra.assign(static_cast<const char*>(part.pvBuffer), part.cbBuffer);
                    }
                }
                state.incoming = std::move(extra);
                if (status == SEC_I_RENEGOTIATE) {
                    TlsResult renegotiated = state.Negotiate(SEC_I_CONTINUE_NEEDED, deadline);
                    if (renegotiated.Outcome != TlsOutcome::Done) {
                        return renegotiated;
                    }
                    continue;
                }
                if (status != SEC_E_OK) {
                    return {TlsOutcome::Failed, 0, SecurityReason(status)};
                }
                continue;
            }
        }
        // A peer that closes between two records has closed the connection
        // (Wine's Schannel takes the close notice for an empty record); one
        // that stops in the middle of a record has broken it.
        TlsResult received = ReceiveMore(state.handle, state.incoming, deadline);
        if (received.Outcome == TlsOutcome::PeerClosed && !state.incoming.empty()) {
            return {TlsOutcome::Failed, 0, PeerClosedReason};
        }
        if (received.Outcome != TlsOutcome::Done) {
            return received;
        }
    }
}

bool TlsSession::HasBuffered() const { return !state_->plain.empty() || !state_->incoming.empty(); }

std::optional<PeerCertificate> TlsSession::PeerCertificateShown() const
{
    PCCERT_CONTEXT certificate = nullptr;
    if (!state_->contextMade ||
        QueryContextAttributesA(&state_->context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK ||
        certificate == nullptr) {
        return std::nullopt;
    }
    const CertificateContext held(certificate);
    PeerCertificate shown;
    shown.ValidFrom = UnixTime(certificate->pCertInfo->NotBefore);
    shown.ValidUntil = UnixTime(certificate->pCertInfo->NotAfter);
    AddNames(certificate, shown);
    return shown;
}

}  // namespace bootwell
