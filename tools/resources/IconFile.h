#pragma once

#include <QByteArray>
#include <QImage>
#include <vector>

namespace bootwell {

// A Windows icon file holding one image per size: 32-bit device-independent
// bitmaps with their mask up to 64 pixels, as every version of Windows reads
// them, and PNG above, as Windows Vista and later store large icons.
QByteArray IconFile(const std::vector<QImage>& images);

}  // namespace bootwell
