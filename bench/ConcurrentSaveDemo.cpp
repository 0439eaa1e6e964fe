// A server that keeps rewriting userauth.cfg (as every login does) while
// the wizard adds a mailbox to it: afterwards every one of the server's
// writes must still be in the file. Timing decides who wins each race, so
// this is shown here rather than asserted in a test.

#include "store/tables/MailboxTable.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

constexpr int Mailboxes = 100'000;

// How often the server writes, and how long it waits before each write.
struct ServerPace {
    const char* What;
    int Writes;
    std::chrono::milliseconds Pause;
};

constexpr ServerPace Paces[] = {
    {"one write 0.25 s into the add", 1, std::chrono::milliseconds(250)},
    {"a write every 20 ms", 20, std::chrono::milliseconds(20)},
};

std::string UserFileText()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<database>\r\n\t<user>\r\n";
    for (int i = 0; i < Mailboxes; ++i) {
        text += "\t\t<item>\r\n\t\t\t<name>user" + std::to_string(i) +
                "</name>\r\n\t\t\t<domain/>\r\n\t\t\t<password>{md5}5ebe2294ecd0e0f08eab7690d2a6ee69</password>\r\n"
                "\t\t\t<fullname/>\r\n\t\t\t<description/>\r\n\t\t\t<authtype>0</authtype>\r\n"
                "\t\t\t<accoutstatus>0</accoutstatus>\r\n\t\t\t<remotecontrol>0</remotecontrol>\r\n"
                "\t\t\t<sendcontrol>0</sendcontrol>\r\n\t\t\t<recvcontrol>0</recvcontrol>\r\n"
                "\t\t\t<mailquota>0</mailquota>\r\n\t\t\t<mailtotallimit>0</mailtotallimit>\r\n"
                "\t\t\t<warninglimit>0</warninglimit>\r\n\t\t\t<autoreplystatus>0</autoreplystatus>\r\n"
                "\t\t\t<forwardaddr/>\r\n\t\t\t<savecopy>0</savecopy>\r\n"
                "\t\t\t<lastvisittime>1700000000</lastvisittime>\r\n\t\t</item>\r\n";
    }
    return text + "\t</user>\r\n\t<useralias/>\r\n\t<group/>\r\n</database>\r\n";
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Renamed(int write) { return "<name>renamed" + std::to_string(write) + "<"; }

// As the server writes: read, change one mailbox, write a new file and
// rename it into place. It takes no lock, as the server takes none.
[[noreturn]] void RunServer(const std::string& path, const ServerPace& pace)
{
    for (int write = 1; write <= pace.Writes; ++write) {
        std::this_thread::sleep_for(pace.Pause);
        std::string text = ReadAll(path);
        const std::string from = "<name>user" + std::to_string(write) + "<";
        text.replace(text.find(from), from.size(), Renamed(write));
        const std::string temporary = path + ".server";
        std::ofstream(temporary, std::ios::binary | std::ios::trunc) << text;
        std::filesystem::rename(temporary, path);
    }
    std::_Exit(0);
}

// True when none of the server's writes was lost.
bool Race(const std::string& dir, const ServerPace& pace)
{
    using namespace bootwell;
    const std::string path = dir + std::string(MailboxTable::FileName);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << UserFileText();

    const pid_t server = fork();
    if (server == 0) {
        RunServer(path, pace);
    }
    MailboxRecord record{};
    record.name.Assign("newcomer");
    record.password.Assign("secret");
    const auto start = std::chrono::steady_clock::now();
    const AddMailboxResult result = MailboxTable(dir).AddMailbox(record);
    const auto took = std::chrono::steady_clock::now() - start;
    int status = 0;
    waitpid(server, &status, 0);

    const std::string text = ReadAll(path);
    int kept = 0;
    for (int write = 1; write <= pace.Writes; ++write) {
        kept += text.find(Renamed(write)) != std::string::npos ? 1 : 0;
    }
    const bool added = result.Outcome == AddMailboxOutcome::Added;
    const bool present = text.find("<name>newcomer<") != std::string::npos;
    std::printf(
        "concurrent save, %d mailboxes (%zu MB), %s: %d of the server's %d writes are in the file; the "
        "wizard's add took %lld ms, reported %s, and the new mailbox is %s\n",
        Mailboxes, text.size() >> 20, pace.What, kept, pace.Writes,
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
        added ? "success" : "failure",
        present ? "there" : (added ? "gone (the server, which takes no lock, wrote over it)" : "not there"));
    return kept == pace.Writes;
}

}  // namespace

int main()
{
    char folder[] = "/tmp/bootwell-race-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    bool nothingLost = true;
    for (const ServerPace& pace : Paces) {
        nothingLost = Race(std::string(folder) + "/", pace) && nothingLost;
    }
    std::filesystem::remove_all(folder);
    return nothingLost ? 0 : 1;
}
