#include "app/report/CheckState.h"

#include "app/texts/ReasonTable.h"

#include <array>

namespace bootwell {

namespace {

struct StateRow {
    CheckState Is;
    std::string_view Word;
    int ExitCode;
    // What the state weighs in the whole: the heavier stands.
    int Weight;
};

constexpr auto StateRows = std::to_array<StateRow>({
    {CheckState::Ok, "OK", 0, 0},
    {CheckState::Warning, "WARNING", 1, 2},
    {CheckState::Critical, "CRITICAL", 2, 3},
    {CheckState::Unknown, "UNKNOWN", 3, 1},
});
static_assert(OneRowPerValue(StateRows));

const StateRow& RowOfState(CheckState state) { return RowOf(StateRows, state); }

}  // namespace

std::string_view StateWord(CheckState state) { return RowOfState(state).Word; }

int ExitCodeOf(CheckState state) { return RowOfState(state).ExitCode; }

CheckState Worse(CheckState a, CheckState b) { return RowOfState(a).Weight >= RowOfState(b).Weight ? a : b; }

}  // namespace bootwell
