#include "app/host/StreamText.h"

#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace bootwell {

void WriteLine(std::FILE* stream, std::string_view text)
{
    std::string line(text);
    line += '\n';
    WriteText(stream, line);
}

bool Arrived(std::FILE* out, std::FILE* err, const DisplayTexts& texts)
{
    if (std::fflush(out) == 0 && std::ferror(out) == 0) {
        return true;
    }
    WriteLine(err, texts.Format(TextId::CheckCannotWrite, {std::strerror(errno)}));
    return false;
}

}  // namespace bootwell
