#pragma once

#include "store/files/FileProblem.h"
#include "store/files/PlatformFolder.h"
#include "store/files/TrustRule.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// The names of the runs undo took back, kept in bootwell-backup/ beside the
// runs, so that `--undo RUN` told again of a run it took back can say so
// rather than take back the run before it. One name a line under a first
// line that marks the file as the wizard's; the newest last, at most
// Kept of them. Written whole under a temporary name, then renamed over
// the old one, so that a planted link is replaced, never followed; read
// only from a file the trust rule trusts, never through a link.
class UndoneRuns {
public:
    static constexpr std::string_view FileName = "undone.txt";
    static constexpr std::size_t Kept = 100;

    UndoneRuns(const PlatformFolder& root, const TrustRule& rule) : root_(root), rule_(rule) {}

    // The names recorded, oldest first; none where there is no record. A
    // record someone else may have written, or one that is not the
    // wizard's, is Untrusted or Malformed.
    std::vector<std::string> Read(FileProblem& problem) const;
    // Whether the record names that run; false where it cannot be read.
    bool Holds(std::string_view run) const;
    // Records one more run taken back, dropping the oldest beyond Kept. A
    // record that cannot be read is written anew.
    FileProblem Add(std::string_view run) const;

private:
    const PlatformFolder& root_;
    const TrustRule& rule_;
};

}  // namespace bootwell
