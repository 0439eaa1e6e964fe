#pragma once

#include <QLabel>

#include <string_view>

namespace bootwell {

// A label of the dialogs, as a static control draws it: at the top left of
// its place, its text from the local encoding shown exactly as written,
// with no markup from the language file. `name` lets tests find it.
QLabel* MakePlainLabel(QWidget* parent, std::string_view text, const char* name);

}  // namespace bootwell
