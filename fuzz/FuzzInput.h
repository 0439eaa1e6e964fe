#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bootwell::fuzz {

// Reads a fuzz input front to back. Texts are parts ended by a NUL byte,
// which no file the store reads may hold anyway, so a seed stays readable;
// reading past the end gives 0 and "".
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size);

    bool Empty() const { return rest_.empty(); }
    uint8_t Byte();
    // The bytes up to the next NUL, which is consumed; all the rest when
    // there is none.
    std::string_view Part();

private:
    std::string_view rest_;
};

}  // namespace bootwell::fuzz
