#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bootwell::test {

// What the fixtures that start a real server (Postfix, Dovecot) share: a
// server that puts itself in the background is known by the number in its
// pid file, and its files belong to accounts it drops to. Linux, as root.

// Runs a server's own command that puts it in the background (or talks
// to it), its output appended to `logFile` rather than to a pipe, which a
// server left running would hold open; its exit code.
int RunServerCommand(const std::string& program, const std::vector<std::string>& arguments, const std::string& logFile);

// The process number a pid file holds, once it holds one: a server may
// write it just after its command returned. 0 where it holds none.
int PidIn(const std::string& pidFile);

// Asks the process to end, as its own stop command does (SIGTERM), and
// waits until it has; one that is still there after a while is killed.
void EndPeer(int pid);

// Gives the folder and everything in it to the account (its group of the
// same number); whether all of it was given.
bool GiveTree(const std::string& folder, uint32_t account);

// Lets every account pass through the folder to what it holds.
bool OpenToAll(const std::string& folder);

}  // namespace bootwell::test
