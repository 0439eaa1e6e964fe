#pragma once

#include <string>
#include <string_view>

namespace bootwell {

// What bootwell --check found, as monitoring takes it: a state for each
// check, and the worst of them for the whole, whose exit code the check
// ends with. What each state is called and weighs is a row of its table.
enum class CheckState { Ok, Warning, Critical, Unknown, Count };

// One line of the check: what it says and the state it gives.
struct CheckLine {
    CheckState State = CheckState::Ok;
    std::string Text;
};

// "OK", "WARNING", "CRITICAL", "UNKNOWN": fixed, as monitoring parses them.
std::string_view StateWord(CheckState state);
// 0 to 3, as monitoring plugins exit.
int ExitCodeOf(CheckState state);
// The worse of two states: a finding outweighs what could not be told, so
// UNKNOWN stands only where nothing was found wrong.
CheckState Worse(CheckState a, CheckState b);

}  // namespace bootwell
