#pragma once

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// How far, per channel out of 255, a committed picture's pixel may stray from
// the one drawn here: the painter rounds a little differently from one
// processor to the next, so the same code draws slightly different bytes.
constexpr int PixelTolerance = 8;

// What tells the committed resource file `name` from the one the code makes,
// or nothing when they agree. Texts must be the same bytes; the pictures
// (.bmp, and .ico as IconFile writes it) the same images at the same sizes,
// pixel by pixel within PixelTolerance.
std::optional<std::string> ResourceDifference(std::string_view name, const QByteArray& made,
                                              const QByteArray& committed);

}  // namespace bootwell
