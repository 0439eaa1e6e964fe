#pragma once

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
    unsigned Text;
    std::string_view JsonName;
    ReasonAdds Adds = ReasonAdds::Nothing;
};

// The row of the reason; the table's last row stands for any reason it does
// not name (the system's error).
template <typename Reason>
const ReasonRow<Reason>& RowOf(std::span<const ReasonRow<Reason>> table, Reason reason)
{
    for (const ReasonRow<Reason>& row : table) {
        if (row.Is == reason) {
            return row;
        }
    }
    return table.back();
}

}  // namespace bootwell
