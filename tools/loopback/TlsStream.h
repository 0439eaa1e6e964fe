#pragma once

#include <cstddef>

namespace bootwell {

// The server's end of TLS on one connection: OpenSSL's on Linux. On
// Windows no connection speaks TLS itself (see ServerTls.h).
class TlsStream {
public:
    // What a call that did not complete needs before it is tried again.
    enum class Want { Nothing, Read, Write, Failed };

    struct Result {
        int Value;  // above 0: done (bytes for Read and Write)
        Want Wanted;
    };

    virtual ~TlsStream() = default;

    virtual Result Accept() = 0;
    virtual Result Read(char* buffer, std::size_t size) = 0;
    virtual Result Write(const char* data, std::size_t size) = 0;
    // Decrypted data that a wait on the socket would never announce.
    virtual bool HasPending() const = 0;
    // Sends the close notice, where the handshake was completed.
    virtual void Close() = 0;
};

}  // namespace bootwell
