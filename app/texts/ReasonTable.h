#pragma once

#include "app/texts/StringTable.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace bootwell {

// What the report and --json say of one reason, in one row: adding a reason
// is adding a row. `Text` is the id of its report line; what the line is
// given besides the place (the file, or the service's label, host and
// port) is the row's `Adds`.
enum class ReasonAdds {
    Nothing,
    Detail,         // the problem's own words, a server's greeting or a library's reason
    SystemMessage,  // the system's message for the error
    Holder,         // the process that holds the port, where it is known
    DetailHolder,
    Refused,  // the trust rule's line of what it refused
};

template <typename Reason>
struct ReasonRow {
    Reason Is;
    TextId Text;
    std::string_view JsonName;
    ReasonAdds Adds = ReasonAdds::Nothing;
};

// A table keyed by an enum has one row for each of its values, in the
// enum's order, so that a value's row is found by its number and none can
// be missing. The enum ends in `Count`, which counts the values before it,
// and `OneRowPerValue` beside the table proves it whole at compile time.
template <typename Enum>
inline constexpr std::size_t ValueCount = static_cast<std::size_t>(Enum::Count);

template <typename Row, std::size_t Rows>
consteval bool OneRowPerValue(const std::array<Row, Rows>& table)
{
    if (Rows != ValueCount<decltype(Row::Is)>) {
        return false;
    }
    for (std::size_t i = 0; i < Rows; ++i) {
        if (static_cast<std::size_t>(table[i].Is) != i) {
            return false;
        }
    }
    return true;
}

// A whole table as its file hands it out: a span only as long as the enum.
template <typename Row>
using RowsByValue = std::span<const Row, ValueCount<decltype(Row::Is)>>;

template <typename Row, std::size_t Rows>
const Row& RowOf(std::span<const Row, Rows> table, decltype(Row::Is) value)
{
    static_assert(Rows == ValueCount<decltype(Row::Is)>, "a table has one row per value of its enum");
    return table[static_cast<std::size_t>(value)];
}

template <typename Row, std::size_t Rows>
const Row& RowOf(const std::array<Row, Rows>& table, decltype(Row::Is) value)
{
    return RowOf(std::span<const Row, Rows>(table), value);
}

}  // namespace bootwell
