#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace bootwell::test {

// A stream of a temporary file, for a command's standard input, output
// and error: removed when it goes away.
class TemporaryStream {
public:
    // Empty, or holding the text and read from its start.
    explicit TemporaryStream(std::string_view text = {});

    std::FILE* Get() const { return file_.get(); }
    // Everything written to it so far.
    std::string Contents() const;

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
};

}  // namespace bootwell::test
