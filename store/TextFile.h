#pragma once

#include <string>
#include <string_view>

namespace bootwell {

// The whole file's bytes. "" when the file cannot be opened, when reading
// stops with an error, or when it holds a NUL byte: such a file must never
// be rewritten from a part of its content.
std::string ReadTextFile(std::string_view path);

// Replaces the file atomically: a temporary file beside it, flushed to disk,
// renamed over it. The target keeps its permissions (and owner, where
// allowed); a symbolic link stays a link. False on any failure, and the
// target is then untouched.
bool WriteTextFile(std::string_view path, std::string_view text);

}  // namespace bootwell
