#pragma once

#include "app/setup/SetupForm.h"

#include <variant>

namespace bootwell::test {

// A form as the dialog's check hands it to a run. The tests' forms keep
// every rule; one that did not would end the test with an exception.
inline CheckedForm Checked(const SetupForm& form) { return std::get<CheckedForm>(CheckForm(form)); }

}  // namespace bootwell::test
