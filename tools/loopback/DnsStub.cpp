#include "tools/loopback/DnsStub.h"

#include "domain/DomainName.h"
#include "tools/loopback/LoopbackPlatform.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace bootwell {

namespace {

// What fits a datagram without EDNS (RFC 1035), which c-ares does not offer
// unless told to.
constexpr std::size_t MaxDatagram = 512;
constexpr std::size_t MaxMessage = 65535;
constexpr std::size_t LengthPrefix = 2;
constexpr int BindAttempts = 20;
constexpr int SendWaitMilliseconds = 1000;

sockaddr_storage LoopbackAt(bool ipv6, uint16_t port, int& length)
{
    sockaddr_storage address{};
    if (ipv6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_addr.s6_addr[sizeof v6.sin6_addr.s6_addr - 1] = 1;  // ::1
        v6.sin6_port = htons(port);
        length = sizeof v6;
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        v4.sin_port = htons(port);
        length = sizeof v4;
    }
    return address;
}

uint16_t PortOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

bool SendAll(SocketHandle handle, std::string_view data)
{
    while (!data.empty()) {
        const long sent = SendSome(handle, data.data(), data.size());
        if (sent > 0) {
            data.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && WouldBlock(LastSocketError()) && WaitForSocket(handle, true, SendWaitMilliseconds) > 0) {
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

struct DnsStub::Connection {
    explicit Connection(SocketHandle handle) : Handle(handle) {}
    ~Connection() { CloseSocket(Handle); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    SocketHandle Handle;
    std::string Unread;
};

DnsStub::DnsStub(DnsZone zone, bool ipv6, TcpPort tcp)
    : zone_(std::move(zone)), ipv6_(ipv6), tcpPort_(tcp), stop_(std::make_unique<StopSignal>())
{
    if (!stop_->Valid()) {
        error_ = stop_->Error();
        return;
    }
    listening_ = Listen();
    if (listening_) {
        thread_ = std::thread([this] { Serve(); });
    }
}

DnsStub::~DnsStub() { Stop(); }

void DnsStub::Stop()
{
    if (stop_->Valid()) {
        stop_->Raise();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    for (SocketHandle* handle : {&udp_, &tcp_}) {
        if (*handle != NoSocket) {
            CloseSocket(*handle);
            *handle = NoSocket;
        }
    }
}

std::string DnsStub::Address() const { return (ipv6_ ? "[::1]:" : "127.0.0.1:") + std::to_string(port_); }

void DnsStub::SetBehaviour(Behaviour behaviour)
{
    const std::lock_guard lock(mutex_);
    behaviour_ = behaviour;
}

void DnsStub::SetBehaviourFor(std::string_view name, Behaviour behaviour)
{
    const std::lock_guard lock(mutex_);
    behaviourFor_[FoldedDnsName(name)] = behaviour;
}

void DnsStub::AnswerAs(std::string name)
{
    const std::lock_guard lock(mutex_);
    answerAs_ = std::move(name);
}

std::vector<DnsStub::Query> DnsStub::Queries() const
{
    const std::lock_guard lock(mutex_);
    return queries_;
}

// UDP on a port the system picks, then TCP on the same port; when another
// program holds that TCP port, another pair is tried.
bool DnsStub::Listen()
{
    const int family = ipv6_ ? AF_INET6 : AF_INET;
    for (int attempt = 0; attempt < BindAttempts; ++attempt) {
        udp_ = OpenSocket(SOCK_DGRAM, family);
        tcp_ = OpenSocket(SOCK_STREAM, family);
        int length = 0;
        sockaddr_storage address = LoopbackAt(ipv6_, 0, length);
        auto size = static_cast<socklen_t>(sizeof address);
        const bool udpBound = udp_ != NoSocket && tcp_ != NoSocket &&
                              ::bind(udp_, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                              ::getsockname(udp_, reinterpret_cast<sockaddr*>(&address), &size) == 0;
        if (udpBound) {
            port_ = PortOf(address);
            address = LoopbackAt(ipv6_, port_, length);
            if (::bind(tcp_, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                (tcpPort_ == TcpPort::Refusing || ::listen(tcp_, SOMAXCONN) == 0)) {
                return true;
            }
        }
        error_ = SocketFailure(std::string("bind ") + (ipv6_ ? "::1" : "127.0.0.1"));
        for (SocketHandle* handle : {&udp_, &tcp_}) {
            if (*handle != NoSocket) {
                CloseSocket(*handle);
                *handle = NoSocket;
            }
        }
    }
    return false;
}

void DnsStub::Serve()
{
    PrepareServerThread();
    std::vector<std::unique_ptr<Connection>> connections;
    // A socket that does not listen is not polled: it would show as hung up.
    const bool accepting = tcpPort_ == TcpPort::Listening;
    const std::size_t first = accepting ? 3 : 2;
    for (;;) {
        std::vector<pollfd> entries{{stop_->Handle(), POLLIN, 0}, {udp_, POLLIN, 0}};
        if (accepting) {
            entries.push_back({tcp_, POLLIN, 0});
        }
        for (const auto& connection : connections) {
            entries.push_back({connection->Handle, POLLIN, 0});
        }
        if (PollSockets(entries.data(), entries.size(), -1) < 0) {
            if (IsInterrupted(LastSocketError())) {
                continue;
            }
            break;
        }
        if (entries[0].revents != 0) {
            break;
        }
        if (entries[1].revents != 0) {
            ReadDatagrams();
        }
        // Connections first: the ones accepted now have no entry yet.
        for (std::size_t i = connections.size(); i-- > 0;) {
            if (entries[first + i].revents != 0 && !ReadConnection(*connections[i])) {
                connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (accepting && entries[2].revents != 0) {
            Accept(connections);
        }
    }
}

void DnsStub::ReadDatagrams()
{
    std::array<char, MaxMessage> buffer{};
    for (;;) {
        sockaddr_storage from{};
        int fromLength = 0;
        const long received = ReceiveDatagram(udp_, buffer.data(), buffer.size(), from, fromLength);
        if (received < 0) {
            return;
        }
        const auto answer = Respond(std::string_view(buffer.data(), static_cast<std::size_t>(received)), false);
        if (answer) {
            SendDatagram(udp_, answer->data(), answer->size(), from, fromLength);
        }
    }
}

void DnsStub::Accept(std::vector<std::unique_ptr<Connection>>& connections)
{
    const SocketHandle handle = AcceptConnection(tcp_);
    if (handle != NoSocket) {
        connections.push_back(std::make_unique<Connection>(handle));
    }
}

bool DnsStub::ReadConnection(Connection& connection)
{
    std::array<char, MaxMessage> buffer{};
    const long received = ReceiveSome(connection.Handle, buffer.data(), buffer.size());
    if (received <= 0) {
        return received < 0 && WouldBlock(LastSocketError());
    }
    connection.Unread.append(buffer.data(), static_cast<std::size_t>(received));
    // Each message comes after its length in two bytes.
    while (connection.Unread.size() >= LengthPrefix) {
        const std::size_t length =
            static_cast<unsigned char>(connection.Unread[0]) << 8 | static_cast<unsigned char>(connection.Unread[1]);
        if (connection.Unread.size() < LengthPrefix + length) {
            break;
        }
        const auto answer = Respond(std::string_view(connection.Unread).substr(LengthPrefix, length), true);
        connection.Unread.erase(0, LengthPrefix + length);
        if (!answer) {
            continue;
        }
        std::string framed;
        framed += static_cast<char>(answer->size() >> 8);
        framed += static_cast<char>(answer->size() & 0xff);
        if (!SendAll(connection.Handle, framed + *answer)) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> DnsStub::Respond(std::string_view message, bool tcp)
{
    auto query = DnsZone::ReadQuery(message);
    if (!query) {
        return std::nullopt;
    }
    const Behaviour behaviour = BehaviourFor(query->Name);
    {
        const std::lock_guard lock(mutex_);
        queries_.push_back({query->Name, query->QueryType, tcp});
        if (!answerAs_.empty()) {
            query->Name = answerAs_;
        }
    }
    switch (behaviour) {
    case Behaviour::Silent:
        return std::nullopt;
    case Behaviour::ServerFailure:
        return zone_.Answer(*query, DnsZone::Rcode::ServerFailure, false);
    case Behaviour::Refused:
        return zone_.Answer(*query, DnsZone::Rcode::Refused, false);
    case Behaviour::TruncateUdp:
        return zone_.Answer(*query, std::nullopt, !tcp);
    case Behaviour::Truncate:
        return zone_.Answer(*query, std::nullopt, true);
    case Behaviour::Answer:
        break;
    }
    std::string answer = zone_.Answer(*query, std::nullopt, false);
    if (!tcp && answer.size() > MaxDatagram) {
        answer = zone_.Answer(*query, std::nullopt, true);
    }
    return answer;
}

DnsStub::Behaviour DnsStub::BehaviourFor(std::string_view name) const
{
    const std::lock_guard lock(mutex_);
    const auto found = behaviourFor_.find(FoldedDnsName(name));
    return found != behaviourFor_.end() ? found->second : behaviour_;
}

}  // namespace bootwell
