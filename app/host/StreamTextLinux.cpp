#include "app/host/StreamText.h"

namespace bootwell {

void WriteText(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

void WriteUtf8(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

ReadBackHere::ReadBackHere(std::FILE* /*stream*/) {}

ReadBackHere::~ReadBackHere() = default;

}  // namespace bootwell
