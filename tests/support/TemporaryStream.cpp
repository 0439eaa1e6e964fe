/*
 * Wraps a tmpfile in a stream that fclose closes and removes. It can be filled at creation and
 * read back in full.
 */
#include "tests/support/TemporaryStream.h"

#include <stdexcept>

namespace bootwell::test {

TemporaryStream::TemporaryStream(std::string_view text) : file_(std::tmpfile(), &std::fclose)
{
    if (!file_) {
        throw std::runtime_error("cannot make a temporary file");
    }
    if (!text.empty()) {
        std::fwrite(text.data(), 1, text.size(), file_.get());
        // Rewinds so a command reading the stream starts at the first byte; an empty stream needs
        // no rewind.
        std::rewind(file_.get());
    }
}

// Flushes before rewinding so pending writes are read too. Afterwards the position is left at the
// end, so later writes append.
std::string TemporaryStream::Contents() const
{
    std::fflush(file_.get());
    std::rewind(file_.get());
    std::string contents;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file_.get())) > 0) {
        contents.append(buffer, count);
    }
    return contents;
}

}  // namespace bootwell::test
