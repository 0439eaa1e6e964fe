#include "probe/dns/AresResolver.h"

#include "probe/dns/AresAnswer.h"

#include "SocketApi.h"

#include <ares.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

namespace bootwell {

namespace {

// A question sent once more when its first try gets no answer.
constexpr int Tries = 2;
// Class IN, the Internet's.
constexpr int InternetClass = 1;
constexpr long MicrosecondsPerMillisecond = 1000;
constexpr long MillisecondsPerSecond = 1000;

// c-ares wants its library set up once per process (on Windows it loads
// the IP helper there), before the first channel and after the last.
class AresLibrary {
public:
    AresLibrary() : status_(ares_library_init(ARES_LIB_INIT_ALL)) {}
    ~AresLibrary()
    {
        if (status_ == ARES_SUCCESS) {
            ares_library_cleanup();
        }
    }
    AresLibrary(const AresLibrary&) = delete;
    AresLibrary& operator=(const AresLibrary&) = delete;

    int Status() const { return status_; }

private:
    int status_;
};

int StartLibrary()
{
    static const AresLibrary library;
    return library.Status();
}

// What a question's callback needs: where its answer goes.
struct OpenQuestion {
    DnsQuestion Question;
    std::vector<DnsReply>* Arrived;
    std::size_t* Open;
};

void OnAnswer(void* argument, int status, int /*timeouts*/, unsigned char* message, int length)
{
    const std::unique_ptr<OpenQuestion> open(static_cast<OpenQuestion*>(argument));
    --*open->Open;
    if (status == ARES_EDESTRUCTION) {
        return;  // the resolver is going away; nobody waits for this answer
    }
    const std::span<const unsigned char> bytes(message, message != nullptr && length > 0 ? length : 0);
    open->Arrived->push_back({open->Question, AnswerFromAres(open->Question, status, bytes)});
}

ares_addr_port_node ServerNode(const DnsServerAddress& server)
{
    ares_addr_port_node node{};
    const auto bytes = server.Address.Bytes();
    if (server.Address.Kind() == IpAddress::Family::V4) {
        node.family = AF_INET;
        std::memcpy(&node.addr.addr4, bytes.data(), bytes.size());
    } else {
        node.family = AF_INET6;
        std::memcpy(&node.addr.addr6, bytes.data(), bytes.size());
    }
    node.udp_port = server.Port;
    node.tcp_port = server.Port;
    return node;
}

timeval TimevalOf(std::chrono::microseconds span)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    timeval value{};
    value.tv_sec = static_cast<decltype(value.tv_sec)>(seconds.count());
    value.tv_usec = static_cast<decltype(value.tv_usec)>((span - seconds).count());
    return value;
}

int MillisecondsOf(const timeval& value)
{
    // Rounded up, so that a wait never ends just before its time-out.
    return static_cast<int>(value.tv_sec * MillisecondsPerSecond +
                            (value.tv_usec + MicrosecondsPerMillisecond - 1) / MicrosecondsPerMillisecond);
}

}  // namespace

AresResolver::AresResolver(const std::optional<DnsServerAddress>& server, std::chrono::milliseconds firstTry)
{
    server_ = server ? server->Text() : std::string();
    if (const int status = StartLibrary(); status != ARES_SUCCESS) {
        broken_ = {NoAnswerReason::ResolverFailed, ares_strerror(status)};
        return;
    }
    ares_options options{};
    // A truncated answer is asked again over TCP (no IGNTC), UDP comes first
    // (no USEVC). SERVFAIL and REFUSED reach the callback as what they are
    // (NOCHECKRESP): otherwise c-ares tries the next server and, with none
    // left, reports a refused connection, and the report would name the
    // wrong reason. A resolver that fails a domain mostly fails it for
    // every client alike, which is what the report is to show.
    options.flags = ARES_FLAG_NOCHECKRESP;
    options.timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(firstTry.count(), 1));
    options.tries = Tries;
    ares_channel channel = nullptr;
    int status = ares_init_options(&channel, &options, ARES_OPT_FLAGS | ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES);
    if (status == ARES_SUCCESS && server) {
        ares_addr_port_node node = ServerNode(*server);
        status = ares_set_servers_ports(channel, &node);
    }
    if (status != ARES_SUCCESS) {
        if (channel != nullptr) {
            ares_destroy(channel);
        }
        broken_ = {NoAnswerReason::ResolverFailed, ares_strerror(status)};
        return;
    }
    channel_ = channel;
    if (!server) {
        server_ = ConfiguredServers();
    }
}

AresResolver::~AresResolver()
{
    if (channel_ != nullptr) {
        ares_destroy(channel_);
    }
}

void AresResolver::Ask(const DnsQuestion& question)
{
    if (channel_ == nullptr) {
        arrived_.push_back({question, DnsAnswer::Failed(broken_.Reason, broken_.Detail)});
        return;
    }
    ++open_;
    auto open = std::make_unique<OpenQuestion>(OpenQuestion{question, &arrived_, &open_});
    // The callback owns it from here, and may run before ares_query returns.
    ares_query(channel_, question.Name.c_str(), InternetClass, static_cast<int>(question.Type), OnAnswer,
               open.release());
}

std::vector<DnsReply> AresResolver::Wait(Clock::time_point deadline)
{
    while (arrived_.empty() && open_ > 0) {
        if (Clock::now() >= deadline) {
            // Every open question's callback runs now, as timed out.
            ares_cancel(channel_);
            break;
        }
        ProcessOnce(deadline);
    }
    return std::exchange(arrived_, {});
}

void AresResolver::ProcessOnce(Clock::time_point until)
{
    ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
    const int wanted = ares_getsock(channel_, sockets, ARES_GETSOCK_MAXNUM);
    std::vector<pollfd> entries;
    for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
        const bool readable = ARES_GETSOCK_READABLE(wanted, i) != 0;
        const bool writable = ARES_GETSOCK_WRITABLE(wanted, i) != 0;
        const auto events = static_cast<short>((readable ? POLLIN : 0) | (writable ? POLLOUT : 0));
        if (events != 0) {
            entries.push_back(pollfd{sockets[i], events, 0});
        }
    }
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now());
    timeval most = TimevalOf(std::max(left, std::chrono::microseconds(0)));
    timeval next{};
    const int wait = MillisecondsOf(*ares_timeout(channel_, &most, &next));
    if (entries.empty()) {
        // Windows cannot poll no socket at all; nothing to wait for but time.
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        ares_process_fd(channel_, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
        return;
    }
    if (PollSockets(entries.data(), entries.size(), wait) <= 0) {
        // Time-outs are handled by every call, with or without a socket.
        ares_process_fd(channel_, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
        return;
    }
    for (const pollfd& entry : entries) {
        const bool readable = (entry.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
        const bool writable = (entry.revents & POLLOUT) != 0;
        ares_process_fd(channel_, readable ? entry.fd : ARES_SOCKET_BAD, writable ? entry.fd : ARES_SOCKET_BAD);
    }
}

std::string AresResolver::ConfiguredServers() const
{
    ares_addr_port_node* servers = nullptr;
    if (ares_get_servers_ports(channel_, &servers) != ARES_SUCCESS) {
        return {};
    }
    std::string text;
    for (const ares_addr_port_node* node = servers; node != nullptr; node = node->next) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&node->addr);
        const std::size_t size = node->family == AF_INET ? 4 : 16;
        const auto address = IpAddress::FromBytes({bytes, size});
        if (!address) {
            continue;
        }
        const auto port = static_cast<uint16_t>(node->udp_port != 0 ? node->udp_port : DnsServerAddress::DefaultPort);
        text += (text.empty() ? "" : ", ") + DnsServerAddress{*address, port}.Text();
    }
    ares_free_data(servers);
    return text;
}

}  // namespace bootwell
