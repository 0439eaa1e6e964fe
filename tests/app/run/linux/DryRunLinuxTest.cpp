// A dry run proves each save as the run would make it, and writes nothing:
// a program that watches the server's files for writes sees none.
#include "app/run/SetupRun.h"

#include "store/tables/DomainTable.h"
#include "tests/support/CheckedForms.h"
#include "tests/support/ServerFiles.h"
#include "tests/support/SilentView.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace bootwell {
namespace {

// Every event that says something was written, made, removed or changed.
constexpr uint32_t Writes =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF;

// Collects inotify events for the paths added to it, through one inotify descriptor it owns and
// closes; copying is deleted so that descriptor is closed only once.
class Watch {
public:
    // Non-blocking, so the read loop in Events stops once the queue is empty instead of waiting
    // for an event that never comes.
    Watch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~Watch() { close(fd_); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Each path is watched for every kind of write in Writes; a failed watch fails the test.
    void Add(const std::string& path) { EXPECT_GE(inotify_add_watch(fd_, path.c_str(), Writes), 0) << path; }

    // The events so far, as "name mask".
    std::vector<std::string> Events() const
    {
        std::vector<std::string> events;
        alignas(inotify_event) char buffer[4096];
        // Reads until read returns 0 or -1, which with IN_NONBLOCK it does once no events are
        // queued.
        for (ssize_t length; (length = read(fd_, buffer, sizeof buffer)) > 0;) {
            // Records vary in length: each is the fixed header followed by len bytes of name, so
            // the next one starts after both.
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // len is 0 for an event on a watched file itself, which has no name.
                events.push_back(std::string(event->len > 0 ? event->name : "") + " " + std::to_string(event->mask));
                at += sizeof(inotify_event) + event->len;
            }
        }
        return events;
    }

private:
    int fd_;
};

TEST(DryRun, OpensNoFileForWritingAndChangesNoTime)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", test::EmptyDomainFile());
    install.WriteFile("userauth.cfg", test::EmptyUserFile());
    install.WriteFile("system.cfg", test::SystemFile({{"smtp", "", "0.0.0.0"}}));
    Watch watch;
    // The folder catches files made, removed or renamed in it; each file catches its own writes
    // and attribute changes.
    watch.Add(install.Dir());
    for (const char* file : {"domain.cfg", "userauth.cfg", "system.cfg"}) {
        watch.Add(install.PathOf(file));
    }

    SetupEnvironment environment;
    environment.InstallDir = install.Dir();
    environment.HostAddress = "127.0.0.1";
    environment.Primary = PrimaryDomain(DomainTable(install.Dir()).ReadPrimaryDomain());
    const DisplayTexts texts(install.PathOf("language/english.ini"));
    test::SilentView view;
    const SetupOutcome preview =
        SetupRun(environment, texts, view).Preview(test::Checked({"admin", "example.com", "s", "s", true}));

    EXPECT_TRUE(preview.Succeeded());
    EXPECT_EQ(preview.Changed.size(), 3U);
    // Three saves were proven, yet no event was queued.
    EXPECT_EQ(watch.Events(), std::vector<std::string>{});
}

}  // namespace
}  // namespace bootwell
