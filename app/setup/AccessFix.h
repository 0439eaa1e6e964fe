#pragma once

#include "store/files/FileProblem.h"

#include <string>
#include <string_view>

namespace bootwell {

class DisplayTexts;

// Who can make a change that this account was denied: what was denied and
// the account that owns it. Both are empty where nothing was denied, or
// the system cannot tell the owner.
struct DeniedAccess {
    std::string What;  // "domain.cfg", "bootwell-backup", or the installation's folder
    std::string Owner;

    bool Known() const { return !Owner.empty(); }
};

// For a file of the installation (`file` in `installDir`) that could not be
// changed: who owns it where access was denied, or who owns bootwell-backup
// (or the installation's folder, where that is still to be made) where no
// copy of the file could be kept for that reason.
DeniedAccess DeniedAccessOf(const std::string& installDir, std::string_view file, const FileProblem& problem);
// Who owns what is at `path`, named `what`, where access to it was denied.
DeniedAccess DeniedAccessAt(const std::string& path, std::string_view what, const FileProblem& problem);

// The sentence that names the fix (AccessFixText): "domain.cfg belongs to
// bellwick: run bootwell as that account or as root."; "" when not known.
std::string AccessFixSentence(const DisplayTexts& texts, const DeniedAccess& denied);

}  // namespace bootwell
