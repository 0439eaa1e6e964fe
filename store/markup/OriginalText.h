#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// The text as it was parsed, kept without a copy of it: only the bytes that
// edits have replaced are stored, the rest is read from the current text.
// A save uses it to make sure that the file on disk still holds exactly the
// bytes it was read with.
class OriginalText {
public:
    // The current text, of that length, is the original one.
    void Reset(std::size_t length);
    // Called before the current text's bytes [at, at + removed) give way to
    // `inserted` new ones.
    void Replace(std::string_view current, std::size_t at, std::size_t removed, std::size_t inserted);
    // The original text, piece by piece, in order: views of the current
    // text and of the bytes kept, which hold until the next edit.
    std::vector<std::string_view> Pieces(std::string_view current) const;

private:
    // A run of original bytes: still in the current text at `at`, or, once
    // replaced, kept in `bytes`.
    struct Piece {
        bool Kept = false;
        std::size_t At = 0;
        std::size_t Length = 0;
        std::string Bytes;
    };

    std::vector<Piece> pieces_;
};

}  // namespace bootwell
