// Writes the wizard's artwork to an image file, so that a package carries
// the very pictures the program draws rather than a copy kept by hand:
//
//   bootwell-artwork icon SIDE FILE    the application icon, SIDE pixels square
//   bootwell-artwork setup FILE        the main dialog's picture
//   bootwell-artwork about FILE        the About box's picture
//
// The file's suffix chooses the format (png, bmp, ico, ...).
#include "ui/qt/Artwork.h"

#include <QGuiApplication>
#include <QImageWriter>
#include <QPixmap>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

constexpr int LargestIconSide = 1024;

void PrintUsage() { std::fputs("usage: bootwell-artwork icon SIDE FILE | setup FILE | about FILE\n", stderr); }

std::optional<int> ParseSide(std::string_view text)
{
    int side = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    if (error != std::errc() || end != text.data() + text.size() || side < 1 || side > LargestIconSide) {
        return std::nullopt;
    }
    return side;
}

// The picture the arguments name, and the file to write it to.
struct Request {
    std::string_view Picture;
    std::optional<int> Side;
    const char* File = nullptr;
};

std::optional<Request> ParseRequest(int argc, char** argv)
{
    const std::string_view picture = argc > 1 ? argv[1] : "";
    if (picture == "icon" && argc == 4) {
        const std::optional<int> side = ParseSide(argv[2]);
        return side ? std::optional(Request{picture, side, argv[3]}) : std::nullopt;
    }
    if ((picture == "setup" || picture == "about") && argc == 3) {
        return Request{picture, std::nullopt, argv[2]};
    }
    return std::nullopt;
}

QPixmap Draw(const Request& request)
{
    using bootwell::Artwork;
    if (request.Side) {
        return Artwork::Icon(*request.Side);
    }
    return request.Picture == "setup" ? Artwork::SetupPicture() : Artwork::AboutPicture();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<Request> request = ParseRequest(argc, argv);
    if (!request) {
        PrintUsage();
        return 2;
    }
    // Pixmaps need a running application but no display: it runs on build
    // machines without one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QGuiApplication application(argc, argv);

    QImageWriter writer(QString::fromLocal8Bit(request->File));
    if (!writer.write(Draw(*request).toImage())) {
        std::fprintf(stderr, "bootwell-artwork: cannot write %s: %s\n", request->File,
                     writer.errorString().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
