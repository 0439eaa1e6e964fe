#pragma once

#include "tools/loopback/DnsZone.h"

#include "SocketApi.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace bootwell {

class StopSignal;

// A DNS server on loopback for tests and the stand-in: UDP and TCP on the
// same port of 127.0.0.1 (or ::1), which the system picks, answering from
// a small zone on a thread of its own. It can also stay silent, fail, send
// every UDP answer truncated so that the client must ask over TCP, send
// every answer truncated, or refuse every connection over TCP.
class DnsStub {
public:
    enum class Behaviour {
        Answer,         // from the zone; a UDP answer over 512 bytes comes truncated
        Silent,         // reads every query and answers none
        ServerFailure,  // SERVFAIL
        Refused,        // REFUSED
        TruncateUdp,    // every UDP answer truncated; TCP answers in full
        Truncate,       // every answer truncated, over TCP too
    };

    // Refusing: the TCP port is held but nothing listens on it, so that a
    // connection is refused.
    enum class TcpPort { Listening, Refusing };

    struct Query {
        std::string Name;
        uint16_t QueryType = 0;
        bool Tcp = false;
    };

    explicit DnsStub(DnsZone zone, bool ipv6 = false, TcpPort tcp = TcpPort::Listening);
    ~DnsStub();

    DnsStub(const DnsStub&) = delete;
    DnsStub& operator=(const DnsStub&) = delete;

    // False when it could not listen; Error() says why.
    bool Listening() const { return listening_; }
    const std::string& Error() const { return error_; }
    uint16_t Port() const { return port_; }
    // "127.0.0.1:<port>" or "[::1]:<port>", as --dns-server takes it.
    std::string Address() const;

    // For every name, or for one name (any letter case), from now on.
    void SetBehaviour(Behaviour behaviour);
    void SetBehaviourFor(std::string_view name, Behaviour behaviour);
    // From now on every question is answered with the records of that name
    // (of the type asked for), as a broken or lying server answers; "" ends
    // it.
    void AnswerAs(std::string name);

    // Every query it read, in order.
    std::vector<Query> Queries() const;

    void Stop();

private:
    struct Connection;

    bool Listen();
    void Serve();
    void ReadDatagrams();
    void Accept(std::vector<std::unique_ptr<Connection>>& connections);
    // False when the connection has ended.
    bool ReadConnection(Connection& connection);
    // The answer to send, or nothing for silence.
    std::optional<std::string> Respond(std::string_view message, bool tcp);
    Behaviour BehaviourFor(std::string_view name) const;

    DnsZone zone_;
    bool ipv6_;
    TcpPort tcpPort_;
    bool listening_ = false;
    std::string error_;
    uint16_t port_ = 0;
    SocketHandle udp_ = NoSocket;
    SocketHandle tcp_ = NoSocket;
    std::unique_ptr<StopSignal> stop_;
    std::thread thread_;

    mutable std::mutex mutex_;
    Behaviour behaviour_ = Behaviour::Answer;
    std::map<std::string, Behaviour> behaviourFor_;
    std::string answerAs_;
    std::vector<Query> queries_;
};

}  // namespace bootwell
