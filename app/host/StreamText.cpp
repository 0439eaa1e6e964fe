#include "app/host/StreamText.h"

#include <string>

namespace bootwell {

void WriteLine(std::FILE* stream, std::string_view text)
{
    std::string line(text);
    line += '\n';
    WriteText(stream, line);
}

}  // namespace bootwell
