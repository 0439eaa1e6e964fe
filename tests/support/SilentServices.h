#pragma once

#include "tools/loopback/LoopbackServer.h"

#include <atomic>
#include <memory>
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
    // Whether a connection came: a program that says nothing before its
    // end is waiting for a service now.
    bool Connected() const { return connected_->load(); }
    // system.cfg with all four services there.
    std::string SystemFile() const;

private:
    std::shared_ptr<std::atomic<bool>> connected_ = std::make_shared<std::atomic<bool>>(false);
    LoopbackServer server_;
};

}  // namespace bootwell::test
