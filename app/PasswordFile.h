#pragma once

#include <cstddef>
#include <optional>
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
    Empty,           // it holds no line at all
};

struct PasswordFileRead {
    // The first line, without its line end.
    std::optional<std::string> Password;
    PasswordFileProblem Problem = PasswordFileProblem::None;
    std::string Detail;
};

// The password for bootwell --check, kept in a file for the monitoring
// account: its first line. A file that others may read is refused before
// a byte of it is read, so that a password left open to the machine's
// other accounts is noticed instead of used: on Linux a file its group or
// others may read, or that another account owns (PasswordFileLinux.cpp);
// on Windows a file whose access list lets Everyone, Users or
// Authenticated Users read it (PasswordFileWin32.cpp).
class PasswordFile {
public:
    // More than a password can be: what lies beyond is not read.
    static constexpr std::size_t ReadLimit = 4096;

    static PasswordFileRead Read(const std::string& path);

private:
    // The platform's step: at most `limit` bytes of the file, once it
    // proved a regular file that only this account may read.
    static PasswordFileRead ReadOwn(const std::string& path, std::size_t limit, std::string& content);
};

}  // namespace bootwell
