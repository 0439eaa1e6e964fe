#include "probe/ReplyReader.h"

#include <array>

namespace bootwell {

namespace {

constexpr std::size_t SmtpCodeLength = 3;
constexpr std::size_t ReceiveChunk = 512;

std::string WithoutLineEnd(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

}  // namespace

ReplyReader::ReplyReader(ClientSocket& socket, Dialect dialect) : socket_(socket), dialect_(dialect) {}

Turn ReplyReader::Reply()
{
    std::vector<std::string> lines;
    while (lines.size() < MostReplyLines) {
        std::string partial;
        std::optional<std::string> line = Line(partial);
        if (!line) {
            if (!partial.empty()) {
                lines.push_back(std::move(partial));
            }
            return {Turn::End::Closed, std::move(lines)};
        }
        const bool last = IsLastLine(*line);
        if (!lines.empty() && !SameCode(lines.front(), *line)) {
            return {Turn::End::NotUnderstood, std::move(lines)};
        }
        lines.push_back(std::move(*line));
        if (last) {
            return {Turn::End::Replied, std::move(lines)};
        }
    }
    return {Turn::End::NotUnderstood, std::move(lines)};
}

std::optional<std::vector<std::string>> ReplyReader::Listing(std::size_t keep)
{
    std::vector<std::string> lines;
    for (;;) {
        std::string partial;
        std::optional<std::string> line = Line(partial);
        if (!line) {
            return std::nullopt;
        }
        if (*line == ".") {
            return lines;
        }
        if (lines.size() < keep) {
            lines.push_back(line->starts_with("..") ? line->substr(1) : std::move(*line));
        }
    }
}

bool ReplyReader::HoldsUnread()
{
    if (!buffered_.empty()) {
        return true;
    }
    if (closed_ || !socket_.Readable()) {
        return false;
    }
    return Receive();
}

std::optional<std::string> ReplyReader::Line(std::string& partial)
{
    for (;;) {
        const std::size_t end = buffered_.find('\n');
        if (end != std::string::npos || buffered_.size() >= LineCapacity) {
            const std::size_t taken = end != std::string::npos ? end + 1 : LineCapacity;
            std::string line = buffered_.substr(0, taken);
            buffered_.erase(0, taken);
            return WithoutLineEnd(std::move(line));
        }
        if (closed_ || !Receive()) {
            partial = WithoutLineEnd(std::move(buffered_));
            buffered_.clear();
            return std::nullopt;
        }
    }
}

bool ReplyReader::Receive()
{
    std::array<char, ReceiveChunk> chunk{};
    const std::size_t received = socket_.Receive(chunk.data(), chunk.size());
    closed_ = received == 0;
    buffered_.append(chunk.data(), received);
    return !closed_;
}

bool ReplyReader::IsLastLine(std::string_view line) const
{
    return dialect_ != Dialect::Smtp || line.size() <= SmtpCodeLength || line[SmtpCodeLength] != '-';
}

bool ReplyReader::SameCode(std::string_view first, std::string_view line) const
{
    return dialect_ != Dialect::Smtp || first.substr(0, SmtpCodeLength) == line.substr(0, SmtpCodeLength);
}

}  // namespace bootwell
