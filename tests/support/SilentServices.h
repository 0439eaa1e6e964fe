#pragma once

#include "tools/loopback/LoopbackServer.h"

#include <string>

namespace bootwell::test {

// The four services of an installation at one loopback listener that takes
// every connection and never says a word: each probe waits until its
// time-out, or until the run stops waiting for it.
class SilentServices {
public:
    SilentServices();

    bool Listening() const { return server_.Listening(); }
    const std::string& Error() const { return server_.Error(); }
    std::string Port() const { return std::to_string(server_.Port()); }
    // system.cfg with all four services there.
    std::string SystemFile() const;

private:
    LoopbackServer server_;
};

}  // namespace bootwell::test
