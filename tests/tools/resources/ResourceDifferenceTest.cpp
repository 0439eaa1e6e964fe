#include "tools/resources/ResourceDifference.h"

#include "tools/resources/IconFile.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace bootwell {
namespace {

using testing::HasSubstr;
using testing::Optional;

QByteArray Committed(const char* name)
{
    QFile file(QString::fromLatin1(BOOTWELL_COMMITTED_RESOURCES) + '/' + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Encoded(const QImage& image, QImage::Format format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(format).save(&buffer, "BMP");
    return out;
}

// Moves the red and alpha channels of one pixel by the given amounts, away
// from the end of their range. The pixels chosen are opaque, so their colour
// moves as much when weighted by alpha.
void Move(QImage& image, QPoint at, int red, int alpha)
{
    const auto moved = [](int channel, int by) { return channel + by <= 255 ? channel + by : channel - by; };
    const QRgb pixel = image.pixel(at);
    image.setPixel(at, qRgba(moved(qRed(pixel), red), qGreen(pixel), qBlue(pixel), moved(qAlpha(pixel), alpha)));
}

std::function<QByteArray(const QByteArray&)> BitmapPixelMoved(QPoint at, int red)
{
    return [=](const QByteArray& bytes) {
        QImage image = QImage::fromData(bytes, "BMP");
        Move(image, at, red, 0);
        return Encoded(image, QImage::Format_RGB888);
    };
}

std::function<QByteArray(const QByteArray&)> IconPixelMoved(std::size_t index, QPoint at, int red, int alpha)
{
    return [=](const QByteArray& bytes) {
        std::vector<QImage> images = ReadIconFile(bytes).value_or(std::vector<QImage>{});
        if (index < images.size()) {
            Move(images[index], at, red, alpha);
        }
        return IconFile(images);
    };
}

TEST(ResourceDifference, TellsWhatDiffersFromACommittedFile)
{
    struct Case {
        std::string what;
        const char* file;
        std::function<QByteArray(const QByteArray&)> change;
        std::optional<std::string> expected;  // part of the difference; nullopt: none
    };
    const int beyond = PixelTolerance + 1;
    const Case cases[] = {
        {"same bytes", "bootwell.ico", [](const QByteArray& bytes) { return bytes; }, std::nullopt},
        {"pixel moved by the tolerance", "about.bmp", BitmapPixelMoved({10, 5}, PixelTolerance), std::nullopt},
        {"pixel moved beyond the tolerance", "about.bmp", BitmapPixelMoved({10, 5}, beyond), "pixel (10, 5) is"},
        {"same picture in other bytes", "setup.bmp",
         [](const QByteArray& bytes) { return Encoded(QImage::fromData(bytes, "BMP"), QImage::Format_RGB32); },
         std::nullopt},
        {"picture cut", "setup.bmp",
         [](const QByteArray& bytes) {
             const QImage image = QImage::fromData(bytes, "BMP");
             return Encoded(image.copy(0, 0, image.width() - 1, image.height()), QImage::Format_RGB888);
         },
         "size 163x312 where the code makes 164x312"},
        {"icon bitmap's alpha moved", "bootwell.ico", IconPixelMoved(1, {12, 12}, 0, -beyond),
         "image 2 of 5 (24x24): pixel (12, 12) is"},
        {"icon PNG's colour moved", "bootwell.ico", IconPixelMoved(4, {128, 128}, beyond, 0),
         "image 5 of 5 (256x256): pixel (128, 128) is"},
        {"icon image left out", "bootwell.ico",
         [](const QByteArray& bytes) {
             std::vector<QImage> images = ReadIconFile(bytes).value_or(std::vector<QImage>{});
             images.pop_back();
             return IconFile(images);
         },
         "4 images where the code makes 5"},
        {"not a picture", "about.bmp", [](const QByteArray& bytes) { return bytes.left(20); },
         "not a picture this check reads"},
        {"text changed", "strings.rc", [](QByteArray bytes) { return bytes.replace("BEGIN", "BEGIn"); },
         "line 3 differs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray made = Committed(c.file);
        ASSERT_FALSE(made.isEmpty());

        const std::optional<std::string> difference = ResourceDifference(c.file, made, c.change(made));

        if (c.expected) {
            EXPECT_THAT(difference, Optional(HasSubstr(*c.expected)));
        } else {
            EXPECT_EQ(difference, std::nullopt);
        }
    }
}

}  // namespace
}  // namespace bootwell
