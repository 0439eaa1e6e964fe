#pragma once

#include <string_view>

namespace bootwell {

// Removes what wizards killed half-way left in the installation: files
// with a save's or undo's temporary names beside the server's three files
// (RemoveLeftoversBeside), temporary files in the runs' folders, and a
// run's folder that holds no manifest and nothing else (a run killed while
// it wrote its first). Only in folders the trust rule trusts, never
// through a link. To be called while this thread holds the installation
// (InstallLock), so that nothing it removes belongs to a wizard at work.
void SweepLeftovers(std::string_view installDir);

}  // namespace bootwell
