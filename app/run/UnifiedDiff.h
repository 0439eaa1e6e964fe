#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bootwell {

// What changes between two texts, as `diff -u` shows it: "--- name" and
// "+++ name", then hunks "@@ -a,b +c,d @@" (",1" left out, as diff does)
// with `context` unchanged lines around each change, which join hunks that
// close ranks. Lines end at LF; the server's CR before it belongs to the
// line but is not shown, so that its files read as plain text. A last line
// without LF is followed by "\ No newline at end of file". The diff's own
// lines end with LF; "" when the texts are the same. The texts may be a
// part of a file, whole lines from after its first `firstLine` lines: the
// hunks then number the file's lines.
std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after, std::size_t context = 3,
                        std::size_t firstLine = 0);

}  // namespace bootwell
