#include "store/markup/OriginalText.h"

#include <algorithm>
#include <utility>

namespace bootwell {

void OriginalText::Reset(std::size_t length)
{
    pieces_.clear();
    if (length > 0) {
        pieces_.push_back({false, 0, length, {}});
    }
}

void OriginalText::Replace(std::string_view current, std::size_t at, std::size_t removed, std::size_t inserted)
{
    const std::size_t end = at + removed;
    std::vector<Piece> next;
    next.reserve(pieces_.size() + 2);
    for (Piece& piece : pieces_) {
        if (piece.Kept) {
            next.push_back(std::move(piece));
            continue;
        }
        const std::size_t pieceEnd = piece.At + piece.Length;
        // Before the edit: it stays where it is.
        if (pieceEnd <= at) {
            next.push_back(std::move(piece));
            continue;
        }
        // After the edit: it moves with what follows.
        if (piece.At >= end) {
            piece.At = piece.At + inserted - removed;
            next.push_back(std::move(piece));
            continue;
        }
        // The edit falls inside it: what comes before stays, what the edit
        // removes is kept as bytes, what comes after moves.
        if (piece.At < at) {
            next.push_back({false, piece.At, at - piece.At, {}});
        }
        const std::size_t coveredFrom = std::max(piece.At, at);
        const std::size_t coveredTo = std::min(pieceEnd, end);
        if (coveredTo > coveredFrom) {
            next.push_back(
                {true, 0, coveredTo - coveredFrom, std::string(current.substr(coveredFrom, coveredTo - coveredFrom))});
        }
        if (pieceEnd > end) {
            const std::size_t from = std::max(piece.At, end);
            next.push_back({false, from + inserted - removed, pieceEnd - from, {}});
        }
    }
    pieces_ = std::move(next);
}

std::vector<std::string_view> OriginalText::Pieces(std::string_view current) const
{
    std::vector<std::string_view> pieces;
    pieces.reserve(pieces_.size());
    for (const Piece& p : pieces_) {
        pieces.push_back(p.Kept ? std::string_view(p.Bytes) : current.substr(p.At, p.Length));
    }
    return pieces;
}

}  // namespace bootwell
