/*
 * Reports the first visible difference between a resource file the code makes and the one
 * committed, or nothing when they agree. The file name's suffix picks a mode. Text files are
 * compared byte for byte, and the report gives the line number where they part. Bitmaps and icons
 * are decoded into image lists and compared by count, then size, then each pixel in premultiplied
 * form within PixelTolerance. Only the first difference found is reported.
 */
#include "tools/resources/ResourceDifference.h"

#include "tools/resources/IconFile.h"

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace bootwell {

namespace {

// Pixels are compared as they are shown, with their colour weighted by their
// alpha: where a pixel is all but transparent, its colour alone can stray far
// without any visible difference.
constexpr QImage::Format ComparedFormat = QImage::Format_ARGB32_Premultiplied;

enum class Kind { Text, Bitmap, Icon };

Kind KindOf(std::string_view name)
{
    // .ico is tested first; any name not ending in .ico or .bmp is treated as text.
    if (name.ends_with(".ico")) {
        return Kind::Icon;
    }
    return name.ends_with(".bmp") ? Kind::Bitmap : Kind::Text;
}

std::optional<std::vector<QImage>> Pictures(Kind kind, const QByteArray& bytes)
{
    if (kind == Kind::Icon) {
        return ReadIconFile(bytes);
    }
    QImage bitmap = QImage::fromData(bytes, "BMP");
    if (bitmap.isNull()) {
        return std::nullopt;
    }
    // A bitmap is wrapped as a one-image list so it can share the icon comparison.
    return std::vector{std::move(bitmap)};
}

std::string SizeText(const QImage& image)
{
    return std::to_string(image.width()) + "x" + std::to_string(image.height());
}

std::string ColourText(QRgb pixel)
{
    char text[16];
    // Prints the whole QRgb as eight hex digits in AARRGGBB order; for example, opaque red prints
    // as #ffff0000.
    std::snprintf(text, sizeof text, "#%08x", static_cast<unsigned>(pixel));
    return text;
}

int ChannelDistance(QRgb a, QRgb b)
{
    // The largest single-channel gap, so one channel off by 9 fails even when the others match.
    return std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

std::optional<std::string> ImageDifference(const QImage& made, const QImage& committed)
{
    if (made.size() != committed.size()) {
        return "size " + SizeText(committed) + " where the code makes " + SizeText(made);
    }
    // Premultiplying shrinks colour gaps in faint pixels; for example, red 255 at alpha 4 becomes
    // about 4, so any colour change there stays within tolerance.
    const QImage shown = made.convertToFormat(ComparedFormat);
    const QImage kept = committed.convertToFormat(ComparedFormat);
    for (int y = 0; y < shown.height(); ++y) {
        const auto* shownRow = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const auto* keptRow = reinterpret_cast<const QRgb*>(kept.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            if (ChannelDistance(shownRow[x], keptRow[x]) > PixelTolerance) {
                // Coordinates count from the top-left corner. The reported colours are the
                // premultiplied values.
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + ColourText(keptRow[x]) +
                       " where the code makes " + ColourText(shownRow[x]) + " (premultiplied ARGB), more than " +
                       std::to_string(PixelTolerance) + " apart";
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> PictureDifference(const std::vector<QImage>& made, const std::vector<QImage>& committed)
{
    if (made.size() != committed.size()) {
        return std::to_string(committed.size()) + " images where the code makes " + std::to_string(made.size());
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (std::optional<std::string> difference = ImageDifference(made[i], committed[i])) {
            // A lone image is reported without the "image i of n" prefix.
            if (made.size() == 1) {
                return difference;
            }
            return "image " + std::to_string(i + 1) + " of " + std::to_string(made.size()) + " (" + SizeText(made[i]) +
                   "): " + *difference;
        }
    }
    return std::nullopt;
}

std::optional<std::string> TextDifference(const QByteArray& made, const QByteArray& committed)
{
    // When one text is a prefix of the other, the mismatch is at the end of the shorter one.
    const auto [madeEnd, committedEnd] = std::ranges::mismatch(made, committed);
    if (madeEnd == made.end() && committedEnd == committed.end()) {
        return std::nullopt;
    }
    // Lines are counted as the newlines before the mismatch in the made text, plus one.
    const auto line = std::count(made.begin(), madeEnd, '\n') + 1;
    return "line " + std::to_string(line) + " differs from what the code makes";
}

}  // namespace

std::optional<std::string> ResourceDifference(std::string_view name, const QByteArray& made,
                                              const QByteArray& committed)
{
    const Kind kind = KindOf(name);
    if (kind == Kind::Text) {
        return TextDifference(made, committed);
    }
    // The made bytes are decoded first, so a made picture that cannot be read is reported before
    // anything about the committed file.
    const std::optional<std::vector<QImage>> madePictures = Pictures(kind, made);
    if (!madePictures) {
        return std::string("the picture the code makes cannot be read back");
    }
    const std::optional<std::vector<QImage>> committedPictures = Pictures(kind, committed);
    if (!committedPictures) {
        return std::string("not a picture this check reads");
    }
    return PictureDifference(*madePictures, *committedPictures);
}

}  // namespace bootwell
