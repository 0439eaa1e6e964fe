#pragma once

#include "app/host/PasswordInput.h"

#include <cstddef>
#include <string>

namespace bootwell {

// Why a password file is not used.
enum class PasswordFileProblem {
    None,
    Unreadable,      // Detail: the system's message
    NotRegular,      // a folder, a pipe, a device
    ModeOpen,        // Linux: its group or others may read it; Detail: its mode ("0644")
    OtherOwner,      // Linux: another account owns it; Detail: that account
    AccessListOpen,  // Windows: its access list lets everyone read it; Detail: whom ("Everyone")
};

struct PasswordFileRead {
    PasswordFileProblem Problem = PasswordFileProblem::None;
    std::string Detail;
    // Without a problem: the first line, read as every password is
    // (PasswordLine), which may still refuse it.
    PasswordLine Line;
};

// The password for bootwell --check, kept in a file for the monitoring
// account: its first line, and nothing of the file beyond what that line
// may take (PasswordLine::MostLineBytes). A file that others may read is
// refused before
// a byte of it is read, so that a password left open to the machine's
// other accounts is noticed instead of used: on Linux a file its group or
// others may read, or that another account owns (PasswordFileLinux.cpp);
// on Windows a file whose access list lets Everyone, Users or
// Authenticated Users read it (PasswordFileWin32.cpp).
class PasswordFile {
public:
    // What lies beyond a password's line is not read.
    static constexpr std::size_t ReadLimit = PasswordLine::MostLineBytes;

    static PasswordFileRead Read(const std::string& path);

private:
    // The platform's step: at most `limit` bytes of the file, once it
    // proved a regular file that only this account may read.
    static PasswordFileRead ReadOwn(const std::string& path, std::size_t limit, std::string& content);
};

}  // namespace bootwell
