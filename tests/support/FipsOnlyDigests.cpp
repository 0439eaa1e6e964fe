#include "tests/support/FipsOnlyDigests.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace bootwell::test {

FipsOnlyDigests::FipsOnlyDigests() { EXPECT_EQ(EVP_set_default_properties(nullptr, "fips=yes"), 1); }

// The test programs run with libcrypto's defaults, which ask for nothing.
FipsOnlyDigests::~FipsOnlyDigests() { EXPECT_EQ(EVP_set_default_properties(nullptr, ""), 1); }

}  // namespace bootwell::test
