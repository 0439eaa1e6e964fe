#pragma once

namespace bootwell::test {

// While it lives, libcrypto serves this process what a system in FIPS mode
// allows it (its default properties ask for "fips=yes"): no MD5 at all, and
// where no FIPS provider is installed no digest of any kind. Linux only.
class FipsOnlyDigests {
public:
    FipsOnlyDigests();
    ~FipsOnlyDigests();

    FipsOnlyDigests(const FipsOnlyDigests&) = delete;
    FipsOnlyDigests& operator=(const FipsOnlyDigests&) = delete;
};

}  // namespace bootwell::test
