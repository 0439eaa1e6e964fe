#pragma once

#include <string>
#include <string_view>

namespace bootwell::test {

// A temporary installation directory, removed with everything in it when
// the object goes away. Dir() ends with the platform's separator, as the
// installation context's InstallDir does.
class TempInstall {
public:
    TempInstall();
    ~TempInstall();

    TempInstall(const TempInstall&) = delete;
    TempInstall& operator=(const TempInstall&) = delete;

    const std::string& Dir() const { return dir_; }
    std::string PathOf(std::string_view relative) const;

    // Creates folders on the way as needed.
    void WriteFile(std::string_view relative, std::string_view text) const;
    // The file's bytes; "" when it is missing.
    std::string ReadFile(std::string_view relative) const;
    bool Exists(std::string_view relative) const;
    void MakeReadOnly(std::string_view relative) const;

private:
    std::string dir_;
};

// Renames a file over another, as a program that replaces a file does.
// Where the standard library's rename replaces no file (MinGW's), the old
// one is removed first.
void RenameOver(const std::string& from, const std::string& to);

// Sets the process-wide primary domain for one test and clears it again.
class ScopedPrimaryDomain {
public:
    explicit ScopedPrimaryDomain(std::string_view name = {});
    ~ScopedPrimaryDomain();

    ScopedPrimaryDomain(const ScopedPrimaryDomain&) = delete;
    ScopedPrimaryDomain& operator=(const ScopedPrimaryDomain&) = delete;
};

}  // namespace bootwell::test
