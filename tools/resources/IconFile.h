#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>
#include <vector>

namespace bootwell {

// A Windows icon file holding one image per size: 32-bit device-independent
// bitmaps with their mask up to 64 pixels, as every version of Windows reads
// them, and PNG above, as Windows Vista and later store large icons.
QByteArray IconFile(const std::vector<QImage>& images);

// The images of a file IconFile wrote, in its order and as ARGB32, or
// nothing when the bytes are not such a file. The bitmaps' masks are not
// read: they only repeat where the alpha channel is 0.
std::optional<std::vector<QImage>> ReadIconFile(const QByteArray& bytes);

}  // namespace bootwell
