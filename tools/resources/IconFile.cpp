#include "IconFile.h"

#include <QBuffer>

#include <cstdint>

namespace bootwell {

namespace {

constexpr int LargestBitmapSide = 64;
constexpr int DirectoryHeaderSize = 6;
constexpr int DirectoryEntrySize = 16;
constexpr int BitmapHeaderSize = 40;

void AppendLittleEndian(QByteArray& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// Rows run from the bottom up; the header's height counts the colour rows
// and the mask's rows together.
QByteArray BitmapEntry(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int side = image.width();
    const int maskRowBytes = ((side + 31) / 32) * 4;
    QByteArray out;
    AppendLittleEndian(out, BitmapHeaderSize, 4);
    AppendLittleEndian(out, static_cast<uint32_t>(side), 4);
    AppendLittleEndian(out, static_cast<uint32_t>(2 * side), 4);
    AppendLittleEndian(out, 1, 2);   // planes
    AppendLittleEndian(out, 32, 2);  // bits per pixel
    AppendLittleEndian(out, 0, 4);   // no compression
    AppendLittleEndian(out, static_cast<uint32_t>(side * side * 4 + maskRowBytes * side), 4);
    for (int i = 0; i < 4; ++i) {
        AppendLittleEndian(out, 0, 4);  // resolution and palette: unused
    }
    for (int y = side - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            AppendLittleEndian(out, row[x], 4);  // blue, green, red, alpha
        }
    }
    // The mask marks the fully transparent pixels, for the oldest readers.
    for (int y = side - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray bits(maskRowBytes, '\0');
        for (int x = 0; x < side; ++x) {
            if (qAlpha(row[x]) == 0) {
                bits[x / 8] = static_cast<char>(bits[x / 8] | (0x80 >> (x % 8)));
            }
        }
        out.append(bits);
    }
    return out;
}

QByteArray PngEntry(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

}  // namespace

QByteArray IconFile(const std::vector<QImage>& images)
{
    std::vector<QByteArray> entries;
    for (const QImage& image : images) {
        entries.push_back(image.width() <= LargestBitmapSide ? BitmapEntry(image) : PngEntry(image));
    }
    QByteArray out;
    AppendLittleEndian(out, 0, 2);  // reserved
    AppendLittleEndian(out, 1, 2);  // an icon, not a cursor
    AppendLittleEndian(out, static_cast<uint32_t>(images.size()), 2);
    uint32_t offset = DirectoryHeaderSize + DirectoryEntrySize * static_cast<uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int side = images[i].width();
        // 256 is written as 0: the field holds one byte.
        AppendLittleEndian(out, static_cast<uint32_t>(side % 256), 1);
        AppendLittleEndian(out, static_cast<uint32_t>(side % 256), 1);
        AppendLittleEndian(out, 0, 1);   // no palette
        AppendLittleEndian(out, 0, 1);   // reserved
        AppendLittleEndian(out, 1, 2);   // planes
        AppendLittleEndian(out, 32, 2);  // bits per pixel
        AppendLittleEndian(out, static_cast<uint32_t>(entries[i].size()), 4);
        AppendLittleEndian(out, offset, 4);
        offset += static_cast<uint32_t>(entries[i].size());
    }
    for (const QByteArray& entry : entries) {
        out.append(entry);
    }
    return out;
}

}  // namespace bootwell
