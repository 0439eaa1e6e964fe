#pragma once

#include <functional>
#include <string>

namespace bootwell::test {

// Another process that writes a file the wizard read, as the running server
// would, by any way there is (Linux).

// As long as a child may take to get at the file: far more than it needs,
// far less than the kernel's lease-break time, which it would wait where
// nobody let go of the lease.
inline constexpr unsigned WriterBoundSeconds = 5;

// Runs `write` in a child process and waits for it. False where it failed
// or was held past the bound.
bool InAnotherProcess(const std::function<bool()>& write);

// The file opened to be written as a program opens it: blocking, until the
// lease's holder lets go. The bytes go to its start; `flags` are added to
// O_WRONLY (O_CREAT, O_TRUNC).
bool WriteAt(const std::string& path, const std::string& bytes, int flags = 0);

}  // namespace bootwell::test
