#pragma once

#include "tools/devkit/ScratchFolder.h"

#include <map>
#include <string>

namespace bootwell::test {

// A run that changes both tables: it adds the domain one.org and its
// mailbox "first", keeping its backup as a run does.
void RunAddingToBothTables(const std::string& dir);

// The texts of domain.cfg and userauth.cfg in `install`, by name: what an
// undo must give back whole.
std::map<std::string, std::string> TableTexts(const ScratchFolder& install);

}  // namespace bootwell::test
