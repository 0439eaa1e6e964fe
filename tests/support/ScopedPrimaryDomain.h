#pragma once

#include <string_view>

namespace bootwell::test {

// Sets the process-wide primary domain for one test and clears it again.
class ScopedPrimaryDomain {
public:
    explicit ScopedPrimaryDomain(std::string_view name = {});
    ~ScopedPrimaryDomain();

    ScopedPrimaryDomain(const ScopedPrimaryDomain&) = delete;
    ScopedPrimaryDomain& operator=(const ScopedPrimaryDomain&) = delete;
};

}  // namespace bootwell::test
