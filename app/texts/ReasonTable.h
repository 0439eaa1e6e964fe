#pragma once

#include "app/texts/StringTable.h"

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

// The row of the reason in any table of rows that each name theirs in
// `Is`; the table's last row stands for any reason it does not name (the
// system's error).
template <typename Row>
const Row& RowOf(std::span<const Row> table, decltype(Row::Is) reason)
{
    for (const Row& row : table) {
        if (row.Is == reason) {
            return row;
        }
    }
    return table.back();
}

}  // namespace bootwell
