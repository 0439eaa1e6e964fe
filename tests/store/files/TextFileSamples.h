#pragma once

#include <cstddef>
#include <string>

namespace bootwell::test {

// Texts the file tests save over one another.
inline const std::string OldText = "<database>\r\n<domain/>\r\n</database>\r\n";
inline const std::string NewText = "<database>\r\n<domain>\r\n<item/>\r\n</domain>\r\n</database>\r\n";

// Every byte but NUL, CR and LF included, over and over.
inline std::string BinaryText(std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text.push_back(static_cast<char>(1 + i % 255));
    }
    return text;
}

}  // namespace bootwell::test
