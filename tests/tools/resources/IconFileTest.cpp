#include "tools/resources/IconFile.h"

#include <gtest/gtest.h>

namespace bootwell {
namespace {

// Neighbouring pixels differ in every channel, and alpha runs from clear to
// opaque, so a pixel read from the wrong place or channel shows.
QImage Pattern(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            image.setPixel(x, y, qRgba((7 * x + y) % 256, (13 * y + x) % 256, (x * y) % 256, (x + 3 * y) % 256));
        }
    }
    return image;
}

TEST(IconFile, ReadsBackEveryImageItWrites)
{
    std::vector<QImage> images;
    for (const int side : {16, 24, 32, 48, 256}) {
        images.push_back(Pattern(side));
    }

    const std::optional<std::vector<QImage>> read = ReadIconFile(IconFile(images));

    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(read->at(i), images[i]) << images[i].width() << " pixels";
    }
}

TEST(IconFile, RefusesEveryCutShortFile)
{
    const QByteArray bytes = IconFile({Pattern(16), Pattern(72)});
    ASSERT_TRUE(ReadIconFile(bytes).has_value());
    for (qsizetype size = 0; size < bytes.size(); ++size) {
        ASSERT_FALSE(ReadIconFile(QByteArray::fromRawData(bytes.constData(), size)).has_value()) << size << " bytes";
    }
}

}  // namespace
}  // namespace bootwell
