#pragma once

#include "probe/PortHolder.h"

#include <unistd.h>

#include <fstream>
#include <string>

namespace bootwell::test {

// This test program as the holder of a port it listens on.
inline PortHolder ThisProcessAsHolder()
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return {name, static_cast<long>(::getpid())};
}

}  // namespace bootwell::test
