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

// What a question's callback needs: whose it is, and which way it went.
struct AresResolver::OpenQuestion {
    AresResolver* Resolver;
    DnsQuestion Question;
    bool OverTcp;
};

AresResolver::AresResolver(const std::optional<DnsServerAddress>& server, std::chrono::milliseconds firstTry)
{
    server_ = server ? server->Text() : std::string();
    if (const int status = StartLibrary(); status != ARES_SUCCESS) {
        broken_ = {NoAnswerReason::ResolverFailed, ares_strerror(status)};
        return;
    }
    // c-ares' own retry over TCP reports only how TCP ended, so a truncated
    // answer comes back to us as it is (IGNTC) and we ask over TCP (USEVC)
    // ourselves. SERVFAIL and REFUSED reach the callback as what they are
    // (NOCHECKRESP): otherwise c-ares tries the next server and, with none
    // left, reports a refused connection, and the report would name the
    // wrong reason. A resolver that fails a domain mostly fails it for
    // every client alike, which is what the report is to show.
    channel_ = OpenChannel(server, firstTry, ARES_FLAG_NOCHECKRESP | ARES_FLAG_IGNTC);
    tcpChannel_ =
        channel_ == nullptr ? nullptr : OpenChannel(server, firstTry, ARES_FLAG_NOCHECKRESP | ARES_FLAG_USEVC);
    if (tcpChannel_ == nullptr && channel_ != nullptr) {
        ares_destroy(std::exchange(channel_, nullptr));
    }
    if (channel_ != nullptr && !server) {
        server_ = ConfiguredServers();
    }
}

AresResolver::~AresResolver()
{
    // The TCP channel first: the UDP channel's callbacks, run as it goes,
    // ask nothing more of it.
    for (ares_channeldata* channel : {tcpChannel_, channel_}) {
        if (channel != nullptr) {
            ares_destroy(channel);
        }
    }
}

ares_channeldata* AresResolver::OpenChannel(const std::optional<DnsServerAddress>& server,
                                            std::chrono::milliseconds firstTry, int flags)
{
    ares_options options{};
    options.flags = flags;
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
        return nullptr;
    }
    return channel;
}

void AresResolver::OnAnswer(void* argument, int status, int /*timeouts*/, unsigned char* message, int length)
{
    const std::unique_ptr<OpenQuestion> open(static_cast<OpenQuestion*>(argument));
    AresResolver& resolver = *open->Resolver;
    --resolver.open_;
    if (status == ARES_EDESTRUCTION) {
        return;  // the resolver is going away; nobody waits for this answer
    }
    const std::span<const unsigned char> bytes(message, message != nullptr && length > 0 ? length : 0);
    if (open->OverTcp) {
        resolver.arrived_.push_back({open->Question, SaidOverTcp(AnswerFromAres(open->Question, status, bytes))});
    } else if (IsTruncated(bytes)) {
        resolver.AskOn(resolver.tcpChannel_, open->Question, true);
    } else {
        resolver.arrived_.push_back({open->Question, AnswerFromAres(open->Question, status, bytes)});
    }
}

void AresResolver::Ask(const DnsQuestion& question)
{
    if (channel_ == nullptr) {
        arrived_.push_back({question, DnsAnswer::Failed(broken_.Reason, broken_.Detail)});
        return;
    }
    AskOn(channel_, question, false);
}

void AresResolver::AskOn(ares_channeldata* channel, const DnsQuestion& question, bool overTcp)
{
    ++open_;
    auto open = std::make_unique<OpenQuestion>(OpenQuestion{this, question, overTcp});
    // The callback owns it from here, and may run before ares_query returns.
    ares_query(channel, question.Name.c_str(), InternetClass, static_cast<int>(question.Type), OnAnswer,
               open.release());
}

std::vector<DnsReply> AresResolver::Wait(Clock::time_point deadline)
{
    while (arrived_.empty() && open_ > 0) {
        if (Clock::now() >= deadline) {
            // Every open question's callback runs now, as timed out: UDP's
            // first, so that none of them asks TCP anew.
            ares_cancel(channel_);
            ares_cancel(tcpChannel_);
            break;
        }
        ProcessOnce(deadline);
    }
    return std::exchange(arrived_, {});
}

void AresResolver::ProcessOnce(Clock::time_point until)
{
    struct Watched {
        ares_channeldata* Channel;
        std::size_t Entries;  // how many of the entries are its sockets
    };
    std::vector<pollfd> entries;
    std::vector<Watched> watched;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now());
    timeval most = TimevalOf(std::max(left, std::chrono::microseconds(0)));
    for (ares_channeldata* channel : {channel_, tcpChannel_}) {
        ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
        const int wanted = ares_getsock(channel, sockets, ARES_GETSOCK_MAXNUM);
        const std::size_t before = entries.size();
        for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
            const bool readable = ARES_GETSOCK_READABLE(wanted, i) != 0;
            const bool writable = ARES_GETSOCK_WRITABLE(wanted, i) != 0;
            const auto events = static_cast<short>((readable ? POLLIN : 0) | (writable ? POLLOUT : 0));
            if (events != 0) {
                entries.push_back(pollfd{sockets[i], events, 0});
            }
        }
        watched.push_back({channel, entries.size() - before});
        timeval next{};
        most = *ares_timeout(channel, &most, &next);
    }
    const int wait = MillisecondsOf(most);
    const int ready = entries.empty() ? 0 : PollSockets(entries.data(), entries.size(), wait);
    if (entries.empty()) {
        // Windows cannot poll no socket at all; nothing to wait for but time.
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
    std::size_t at = 0;
    for (const Watched& channel : watched) {
        bool handled = false;
        for (std::size_t i = 0; ready > 0 && i < channel.Entries; ++i) {
            const pollfd& entry = entries[at + i];
            const bool readable = (entry.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
            const bool writable = (entry.revents & POLLOUT) != 0;
            if (readable || writable) {
                ares_process_fd(channel.Channel, readable ? entry.fd : ARES_SOCKET_BAD,
                                writable ? entry.fd : ARES_SOCKET_BAD);
                handled = true;
            }
        }
        if (!handled) {
            // Time-outs are handled by every call, with or without a socket.
            ares_process_fd(channel.Channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
        }
        at += channel.Entries;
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
