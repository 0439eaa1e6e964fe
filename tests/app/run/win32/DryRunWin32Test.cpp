#include "app/run/SetupRun.h"

#include "install/ServerInstall.h"
#include "store/files/FileSystemWin32.h"
#include "store/tables/DomainTable.h"
#include "tests/support/CheckedForms.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bootwell {
namespace {

// Refuses, and counts, every open that asks to write or make something:
// what a program watching the files, or a server holding one without
// sharing its writing, would meet.
class NoWriteOpens final : public FileSystem {
public:
    HANDLE Open(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override
    {
        constexpr DWORD Writing = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA |
                                  FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA | DELETE | WRITE_DAC | WRITE_OWNER |
                                  FILE_DELETE_CHILD;
        if ((access & Writing) != 0 || disposition != OPEN_EXISTING) {
            refused.emplace_back(path);
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
        return FileSystem::Open(path, access, share, disposition, flags);
    }

    // A write would have come to nothing: none is expected.
    void Pause(DWORD /*milliseconds*/) override {}

    std::vector<std::string> refused;

private:
    ScopedFileSystem active_{*this};
};

class SilentView : public ReportView {
public:
    void ShowResult(std::string_view, bool) override {}
    void ShowProgress(std::string_view) override {}
};

SetupOutcome DryRun(const ScratchFolder& install)
{
    SetupEnvironment environment;
    environment.InstallDir = install.Dir();
    environment.HostAddress = "127.0.0.1";
    environment.Now = [] { return std::time_t{1700000000}; };
    environment.Primary = PrimaryDomain(DomainTable(install.Dir()).ReadPrimaryDomain());
    const DisplayTexts texts(install.PathOf("language/english.ini"));
    SilentView view;
    return SetupRun(environment, texts, view)
        .Preview(test::Checked({"admin", "example.com", "secret", "secret", true}));
}

// The rights to replace each file and to add to its folder and to
// bootwell-backup are judged from their security, as the system would
// judge an open for them, so a dry run says what it says with every open
// for writing refused.
TEST(DryRunWin32, ProvesEveryChangeWithoutOpeningAnythingForWriting)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", test::EmptyDomainFile());
    install.WriteFile("userauth.cfg", test::EmptyUserFile());
    install.WriteFile("system.cfg", test::SystemFile({{"smtp", "", "0.0.0.0"}}));
    install.WriteFile("bootwell-backup/notes.txt", "the administrator's");
    const SetupOutcome unwatched = DryRun(install);

    NoWriteOpens files;
    const SetupOutcome watched = DryRun(install);

    EXPECT_EQ(files.refused, std::vector<std::string>{});
    EXPECT_TRUE(watched.Succeeded()) << watched.Report;
    EXPECT_EQ(watched.Report, unwatched.Report);
}

}  // namespace
}  // namespace bootwell
