// Writes what the Windows build's resource script takes from the code both
// faces share, so that no text or picture is kept twice by hand:
//
//   bootwell-resources DIR          writes the files into DIR
//   bootwell-resources --check DIR  says which files in DIR differ from them
//
// DIR/strings.rc   the string table of every built-in text
// DIR/dialog-texts.h  the dialogs' built-in texts, as macros for the script
// DIR/bootwell.ico the application icon at 16, 24, 32, 48 and 256 pixels
// DIR/setup.bmp    the main dialog's picture
// DIR/about.bmp    the About box's picture
//
// The files are committed under resources/windows/; a test checks that they
// are what this tool makes of the current code. Pictures are checked for
// what they show, since their bytes depend on the processor that drew them.
#include "app/texts/DialogTexts.h"
#include "app/texts/StringTable.h"
#include "tools/resources/IconFile.h"
#include "tools/resources/ResourceDifference.h"
#include "ui/qt/Artwork.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cctype>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int IconSides[] = {16, 24, 32, 48, 256};
constexpr std::string_view CheckOption = "--check";
constexpr const char* RemakeHint = "run: cmake --build build/test --target windows_resources";

struct ResourceFile {
    const char* Name;
    QByteArray Bytes;
};

// A resource compiler reads C escapes in strings, and "" for a quote.
std::string RcLiteral(std::string_view text)
{
    std::string literal = "\"";
    for (const char c : text) {
        if (c == '"') {
            literal += "\"\"";
        } else if (c == '\\') {
            literal += "\\\\";
        } else {
            literal += c;
        }
    }
    return literal + "\"";
}

QByteArray StringTable()
{
    std::string rc =
        "// Made by bootwell-resources from the built-in texts; do not edit.\r\n"
        "STRINGTABLE\r\nBEGIN\r\n";
    for (const auto& [id, text] : bootwell::BuiltInTexts()) {
        rc += "    " + std::to_string(bootwell::NumberOf(id)) + ", " + RcLiteral(text) + "\r\n";
    }
    rc += "END\r\n";
    return QByteArray::fromStdString(rc);
}

// TEXT_SETUP_CAPTION, TEXT_SETUP_MAILBOX, ...: the dialog's prefix and the
// text's key.
void AppendDialogTexts(std::string& header, std::string_view dialog, std::span<const bootwell::DialogText> texts)
{
    for (const bootwell::DialogText& text : texts) {
        if (text.Control == bootwell::DialogText::NoControl) {
            continue;
        }
        std::string name = "TEXT_" + std::string(dialog) + "_";
        for (const char c : text.Key) {
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        header += "#define " + name + " " + RcLiteral(text.BuiltIn) + "\r\n";
    }
}

QByteArray DialogTextMacros()
{
    std::string header = "// Made by bootwell-resources from the dialogs' built-in texts; do not edit.\r\n";
    AppendDialogTexts(header, "SETUP", bootwell::SetupTexts);
    AppendDialogTexts(header, "ABOUT", bootwell::AboutTexts);
    return QByteArray::fromStdString(header);
}

// Dialog pictures are plain 24-bit bitmaps, which every static control shows.
QByteArray Bitmap(const QPixmap& picture)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    picture.toImage().convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
    return out;
}

// Needs a running application, for the pixmaps.
std::vector<ResourceFile> MakeResourceFiles()
{
    std::vector<QImage> icons;
    for (const int side : IconSides) {
        icons.push_back(bootwell::Artwork::Icon(side).toImage());
    }
    return {{"strings.rc", StringTable()},
            {"dialog-texts.h", DialogTextMacros()},
            {"bootwell.ico", bootwell::IconFile(icons)},
            {"setup.bmp", Bitmap(bootwell::Artwork::SetupPicture())},
            {"about.bmp", Bitmap(bootwell::Artwork::AboutPicture())}};
}

bool Write(const QDir& dir, const ResourceFile& resource)
{
    QFile file(dir.filePath(QString::fromLatin1(resource.Name)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(resource.Bytes) != resource.Bytes.size() ||
        !file.flush()) {
        std::fprintf(stderr, "bootwell-resources: cannot write %s\n", file.fileName().toLocal8Bit().constData());
        return false;
    }
    return true;
}

int WriteAll(const QDir& dir, const std::vector<ResourceFile>& resources)
{
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "bootwell-resources: cannot make %s\n", dir.path().toLocal8Bit().constData());
        return 1;
    }
    for (const ResourceFile& resource : resources) {
        // A picture that shows what the code draws stays as committed: this
        // machine's painter would only change a few bytes of it.
        QFile existing(dir.filePath(QString::fromLatin1(resource.Name)));
        if (existing.open(QIODevice::ReadOnly) &&
            !bootwell::ResourceDifference(resource.Name, resource.Bytes, existing.readAll())) {
            continue;
        }
        if (!Write(dir, resource)) {
            return 1;
        }
    }
    return 0;
}

// Names every file that differs, so that one run shows all that is stale.
int CheckAll(const QDir& dir, const std::vector<ResourceFile>& resources)
{
    bool same = true;
    for (const ResourceFile& resource : resources) {
        QFile file(dir.filePath(QString::fromLatin1(resource.Name)));
        const QByteArray path = file.fileName().toLocal8Bit();
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot be read\n", path.constData());
            same = false;
            continue;
        }
        if (const auto difference = bootwell::ResourceDifference(resource.Name, resource.Bytes, file.readAll())) {
            std::fprintf(stderr, "%s: %s\n", path.constData(), difference->c_str());
            same = false;
        }
    }
    if (!same) {
        std::fprintf(stderr, "%s\n", RemakeHint);
    }
    return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool check = argc == 3 && argv[1] == CheckOption;
    if (argc != 2 && !check) {
        std::fputs("usage: bootwell-resources [--check] DIR\n", stderr);
        return 2;
    }
    // Pixmaps need a running application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QGuiApplication application(argc, argv);
    const QDir dir(QString::fromLocal8Bit(argv[argc - 1]));
    const std::vector<ResourceFile> resources = MakeResourceFiles();
    return check ? CheckAll(dir, resources) : WriteAll(dir, resources);
}
