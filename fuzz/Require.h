#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace bootwell::fuzz {

// Stops the run on a broken property, so that libFuzzer saves the input and
// a replay fails.
inline void Require(bool holds, std::string_view property)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(property.size()), property.data());
        std::abort();
    }
}

}  // namespace bootwell::fuzz
