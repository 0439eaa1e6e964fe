// Writes what the Windows build's resource script takes from the code both
// faces share, so that no text or picture is kept twice by hand:
//
//   bootwell-resources DIR
//
// DIR/strings.rc   the string table of every built-in text
// DIR/dialog-texts.h  the dialogs' built-in texts, as macros for the script
// DIR/bootwell.ico the application icon at 16, 24, 32, 48 and 256 pixels
// DIR/setup.bmp    the main dialog's picture
// DIR/about.bmp    the About box's picture
//
// The files are committed under resources/windows/; a test checks that they
// are what this tool makes of the current code.
#include "IconFile.h"
#include "ui/qt/Artwork.h"
#include "app/DialogTexts.h"
#include "app/StringTable.h"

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
    std::string rc = "// Made by bootwell-resources from the built-in texts; do not edit.\r\n"
                     "STRINGTABLE\r\nBEGIN\r\n";
    for (const auto& [id, text] : bootwell::BuiltInTexts()) {
        rc += "    " + std::to_string(id) + ", " + RcLiteral(text) + "\r\n";
    }
    rc += "END\r\n";
    return QByteArray::fromStdString(rc);
}

// TEXT_SETUP_CAPTION, TEXT_SETUP_MAILBOX, ...: the dialog's prefix and the
// text's key.
void AppendDialogTexts(std::string& header, std::string_view dialog, std::span<const bootwell::DialogText> texts)
{
    for (const bootwell::DialogText& text : texts) {
        if (text.control == bootwell::DialogText::NoControl) {
            continue;
        }
        std::string name = "TEXT_" + std::string(dialog) + "_";
        for (const char c : text.key) {
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        header += "#define " + name + " " + RcLiteral(text.builtIn) + "\r\n";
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

bool Write(const QDir& dir, const char* name, const QByteArray& bytes)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        std::fprintf(stderr, "bootwell-resources: cannot write %s\n", file.fileName().toLocal8Bit().constData());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: bootwell-resources DIR\n", stderr);
        return 2;
    }
    // Pixmaps need a running application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QGuiApplication application(argc, argv);
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "bootwell-resources: cannot make %s\n", argv[1]);
        return 1;
    }

    std::vector<QImage> icons;
    for (const int side : IconSides) {
        icons.push_back(bootwell::Artwork::Icon(side).toImage());
    }
    const bool written = Write(dir, "strings.rc", StringTable()) &&
                         Write(dir, "dialog-texts.h", DialogTextMacros()) &&
                         Write(dir, "bootwell.ico", bootwell::IconFile(icons)) &&
                         Write(dir, "setup.bmp", Bitmap(bootwell::Artwork::SetupPicture())) &&
                         Write(dir, "about.bmp", Bitmap(bootwell::Artwork::AboutPicture()));
    return written ? 0 : 1;
}
