/*
 * Turns square images into the bytes of a Windows icon file and reads such bytes back into images.
 * IconFile encodes each image as a 32-bit bitmap with a mask when its width is at most
 * LargestBitmapSide, and as PNG above that. It then writes a 6-byte header and one 16-byte
 * directory entry per image, followed by the encoded images in the same order. ReadIconFile walks
 * that directory and decodes each entry by the same rule, keyed on the side recorded in the
 * directory. Every read is bounds-checked with Holds before ReadLittleEndian touches the bytes.
 */
#include "tools/resources/IconFile.h"

#include <QBuffer>

#include <cstdint>
#include <utility>

namespace bootwell {

namespace {

// The same limit picks the encoding in both directions: IconFile tests the width, ReadEntry tests
// the side written in the directory.
constexpr int LargestBitmapSide = 64;
constexpr int DirectoryHeaderSize = 6;
constexpr int DirectoryEntrySize = 16;
constexpr int BitmapHeaderSize = 40;
constexpr uint32_t IconType = 1;  // as opposed to a cursor
constexpr uint32_t BitsPerPixel = 32;
// The directory holds a side in one byte, and this one as 0.
constexpr int SideWrittenAsZero = 256;

void AppendLittleEndian(QByteArray& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        // Writes the least significant byte first; any bits above `bytes` bytes are dropped.
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// Rows run from the bottom up; the header's height counts the colour rows
// and the mask's rows together.
QByteArray BitmapEntry(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int side = image.width();
    // Mask rows are padded to whole 32-bit words; for example, side 16 gives 4 bytes and side 48
    // gives 8.
    const int maskRowBytes = ((side + 31) / 32) * 4;
    QByteArray out;
    AppendLittleEndian(out, BitmapHeaderSize, 4);
    AppendLittleEndian(out, static_cast<uint32_t>(side), 4);
    // This example is for side 16: the header's image size below is 16·16·4 + 4·16 = 1088, so the
    // whole entry is 1128 bytes.
    AppendLittleEndian(out, static_cast<uint32_t>(2 * side), 4);
    AppendLittleEndian(out, 1, 2);  // planes
    AppendLittleEndian(out, BitsPerPixel, 2);
    AppendLittleEndian(out, 0, 4);  // no compression
    AppendLittleEndian(out, static_cast<uint32_t>(side * side * 4 + maskRowBytes * side), 4);
    for (int i = 0; i < 4; ++i) {
        AppendLittleEndian(out, 0, 4);  // resolution and palette: unused
    }
    for (int y = side - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            // QRgb is 0xAARRGGBB, so written least significant byte first it comes out as B, G, R,
            // A.
            AppendLittleEndian(out, row[x], 4);  // blue, green, red, alpha
        }
    }
    // The mask marks the fully transparent pixels, for the oldest readers.
    for (int y = side - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray bits(maskRowBytes, '\0');
        for (int x = 0; x < side; ++x) {
            if (qAlpha(row[x]) == 0) {
                // Bits run from the most significant end; for example, x = 10 sets 0x20 in byte 1.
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

bool Holds(const QByteArray& in, qsizetype at, qsizetype size)
{
    // Compares `size` with what remains after `at`, rather than computing at + size, so a large
    // size cannot overflow the sum.
    return at >= 0 && size >= 0 && at <= in.size() && size <= in.size() - at;
}

// The caller has checked that `in` holds the bytes.
uint32_t ReadLittleEndian(const QByteArray& in, qsizetype at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        // Starts at the highest byte and shifts it up, so the byte at `at` ends up lowest.
        value = (value << 8) | static_cast<uint8_t>(in[at + i]);
    }
    return value;
}

std::optional<QImage> ReadBitmapEntry(const QByteArray& entry, int side)
{
    const qsizetype maskRowBytes = ((side + 31) / 32) * 4;
    const qsizetype pixelBytes = qsizetype{side} * side * 4;
    const auto width = static_cast<uint32_t>(side);
    // The entry must match exactly what BitmapEntry writes for this side: its total length, header
    // size, width, doubled height and bit count (offset 14). The mask after the pixels is only
    // counted, not read.
    if (entry.size() != BitmapHeaderSize + pixelBytes + maskRowBytes * side ||
        ReadLittleEndian(entry, 0, 4) != BitmapHeaderSize || ReadLittleEndian(entry, 4, 4) != width ||
        ReadLittleEndian(entry, 8, 4) != 2 * width || ReadLittleEndian(entry, 14, 2) != BitsPerPixel) {
        return std::nullopt;
    }
    QImage image(side, side, QImage::Format_ARGB32);
    qsizetype at = BitmapHeaderSize;
    // Reads back to front in the same bottom-up row order that BitmapEntry writes.
    for (int y = side - 1; y >= 0; --y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x, at += 4) {
            row[x] = ReadLittleEndian(entry, at, 4);
        }
    }
    return image;
}

std::optional<QImage> ReadEntry(const QByteArray& bytes, qsizetype directoryEntry)
{
    const uint32_t width = ReadLittleEndian(bytes, directoryEntry, 1);
    const uint32_t height = ReadLittleEndian(bytes, directoryEntry + 1, 1);
    const uint32_t size = ReadLittleEndian(bytes, directoryEntry + 8, 4);
    const uint32_t offset = ReadLittleEndian(bytes, directoryEntry + 12, 4);
    // Entries whose width and height differ are refused. The offset and size are checked against
    // the whole file, not against the directory's end.
    if (width != height || !Holds(bytes, offset, size)) {
        return std::nullopt;
    }
    // The side comes from the directory byte, where 0 stands for SideWrittenAsZero.
    const int side = width == 0 ? SideWrittenAsZero : static_cast<int>(width);
    const QByteArray entry = bytes.mid(offset, size);
    const std::optional<QImage> image =
        side <= LargestBitmapSide ? ReadBitmapEntry(entry, side) : QImage::fromData(entry, "PNG");
    if (!image || image->size() != QSize(side, side)) {
        return std::nullopt;
    }
    return image->convertToFormat(QImage::Format_ARGB32);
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
    AppendLittleEndian(out, IconType, 2);
    AppendLittleEndian(out, static_cast<uint32_t>(images.size()), 2);
    // Image data starts after the header and the whole directory; for example, five images begin
    // at 6 + 5·16 = 86.
    uint32_t offset = DirectoryHeaderSize + DirectoryEntrySize * static_cast<uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int side = images[i].width();
        // The side is taken from the width. 256 is written as 0, and other sides are written into
        // a single byte.
        const auto sideByte = static_cast<uint32_t>(side == SideWrittenAsZero ? 0 : side);
        AppendLittleEndian(out, sideByte, 1);
        AppendLittleEndian(out, sideByte, 1);
        AppendLittleEndian(out, 0, 1);  // no palette
        AppendLittleEndian(out, 0, 1);  // reserved
        AppendLittleEndian(out, 1, 2);  // planes
        AppendLittleEndian(out, BitsPerPixel, 2);
        AppendLittleEndian(out, static_cast<uint32_t>(entries[i].size()), 4);
        AppendLittleEndian(out, offset, 4);
        // Each entry's offset is the running total of the sizes before it, matching the order in
        // which the entries are appended below.
        offset += static_cast<uint32_t>(entries[i].size());
    }
    for (const QByteArray& entry : entries) {
        out.append(entry);
    }
    return out;
}

std::optional<std::vector<QImage>> ReadIconFile(const QByteArray& bytes)
{
    if (!Holds(bytes, 0, DirectoryHeaderSize) || ReadLittleEndian(bytes, 0, 2) != 0 ||
        ReadLittleEndian(bytes, 2, 2) != IconType) {
        return std::nullopt;
    }
    const qsizetype count = ReadLittleEndian(bytes, 4, 2);
    // Checking the whole directory here is what makes the unchecked reads in ReadEntry valid.
    if (!Holds(bytes, DirectoryHeaderSize, count * DirectoryEntrySize)) {
        return std::nullopt;
    }
    std::vector<QImage> images;
    // A count of 0 gives an empty vector. Any entry that fails to read fails the whole file.
    for (qsizetype i = 0; i < count; ++i) {
        std::optional<QImage> image = ReadEntry(bytes, DirectoryHeaderSize + i * DirectoryEntrySize);
        if (!image) {
            return std::nullopt;
        }
        images.push_back(std::move(*image));
    }
    return images;
}

}  // namespace bootwell
