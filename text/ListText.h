#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace bootwell {

// A list as the lines name things: "a, b, c". Each item is anything a
// std::string_view is made of.
template <typename Items>
std::string CommaListed(const Items& items);
// A list as an English sentence of the command line names things: "a, b
// and c".
template <typename Items>
std::string AndListed(const Items& items);

// Both, told apart by what joins the last item.
template <typename Items>
std::string Listed(const Items& items, std::string_view beforeLast)
{
    std::string text;
    const std::size_t count = std::size(items);
    std::size_t at = 0;
    for (const auto& item : items) {
        if (at > 0) {
            text.append(at + 1 == count ? beforeLast : std::string_view(", "));
        }
        text.append(std::string_view(item));
        ++at;
    }
    return text;
}

template <typename Items>
std::string CommaListed(const Items& items)
{
    return Listed(items, ", ");
}

template <typename Items>
std::string AndListed(const Items& items)
{
    return Listed(items, " and ");
}

}  // namespace bootwell
