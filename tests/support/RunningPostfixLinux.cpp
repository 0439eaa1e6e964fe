#include "tests/support/RunningPostfix.h"

#include "tests/support/PeerProcess.h"
#include "tools/loopback/LocalPorts.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace bootwell::test {

namespace {

const std::string Program = "/usr/sbin/postfix";
const std::string QueueProgram = "/usr/sbin/postqueue";
// The accounts Debian's package adds: Postfix runs as the one, and its
// queue's public folders belong to the group.
constexpr const char* OwnerAccount = "postfix";
constexpr const char* DropGroup = "postdrop";
// Its log is written by postlogd, a moment after the line is said; a
// queue file is removed by cleanup or qmgr a moment after its end.
constexpr std::chrono::seconds LogWait{10};
constexpr std::chrono::milliseconds LogLook{20};
constexpr std::string_view Disconnect = "]: disconnect from ";

// Only the services that mail arriving by SMTP passes through, none of
// them chrooted; smtpd on its own port.
std::string Services(uint16_t port)
{
    return "127.0.0.1:" + std::to_string(port) +
           " inet n - n - - smtpd\n"
           "pickup unix n - n 60 1 pickup\n"
           "cleanup unix n - n - 0 cleanup\n"
           "qmgr unix n - n 300 1 qmgr\n"
           "rewrite unix - - n - - trivial-rewrite\n"
           "bounce unix - - n - 0 bounce\n"
           "defer unix - - n - 0 bounce\n"
           "trace unix - - n - 0 bounce\n"
           "verify unix - - n - 1 verify\n"
           "flush unix n - n 1000? 0 flush\n"
           "proxymap unix - - n - - proxymap\n"
           "smtp unix - - n - - smtp\n"
           "relay unix - - n - - smtp\n"
           "showq unix n - n - - showq\n"
           "error unix - - n - - error\n"
           "retry unix - - n - - error\n"
           "discard unix - - n - - discard\n"
           "virtual unix - n n - - virtual\n"
           "anvil unix - - n - 1 anvil\n"
           "scache unix - - n - 1 scache\n"
           "postlog unix-dgram n - n - 1 postlogd\n";
}

std::string Settings(const ScratchFolder& scratch, const PostfixSettings& settings, bool deferred)
{
    const std::string dir = scratch.Dir();
    // The Maildir, relative to its base, ends in a separator: that makes
    // virtual(8) deliver in Maildir form.
    const std::filesystem::path maildir = std::filesystem::path(settings.Maildir).parent_path();
    // An inline table may not be empty: an unknown mailbox leaves another.
    const std::string mailbox =
        settings.MailboxUnknown ? "someone-else@" + std::string(RunningPostfix::Domain) : settings.Mailbox;
    std::ostringstream text;
    text << "compatibility_level = 3.6\n"
         << "queue_directory = " << dir << "queue\n"
         << "data_directory = " << dir << "data\n"
         << "maillog_file = " << dir << "postfix.log\n"
         << "maillog_file_prefixes = " << dir << "\n"
         << "myhostname = mail." << RunningPostfix::Domain << "\n"
         << "mydomain = " << RunningPostfix::Domain << "\n"
         << "myorigin = $mydomain\n"
         << "inet_interfaces = 127.0.0.1\n"
         << "inet_protocols = ipv4\n"
         << "mynetworks = " << settings.TrustedNetworks << "\n"
         << "mydestination =\n"
         << "relay_domains =\n"
         << "alias_maps =\n"
         << "alias_database =\n"
         << "biff = no\n"
         // The tests' addresses have no names, and no look-up may leave
         // the machine.
         << "smtpd_peername_lookup = no\n"
         << "disable_dns_lookups = yes\n"
         << "smtp_dns_support_level = disabled\n"
         << "smtpd_relay_restrictions = permit_mynetworks, reject_unauth_destination\n"
         << "virtual_mailbox_domains = $mydomain\n"
         << "virtual_mailbox_base = " << maildir.parent_path().string() << "\n"
         << "virtual_mailbox_maps = inline:{ " << mailbox << "=" << maildir.filename().string() << "/ }\n"
         << "virtual_uid_maps = static:" << settings.MailAccount << "\n"
         << "virtual_gid_maps = static:" << settings.MailAccount << "\n"
         << "virtual_minimum_uid = " << settings.MailAccount << "\n";
    if (deferred) {
        text << "defer_transports = virtual\n";
    }
    return text.str();
}

}  // namespace

std::string RunningPostfix::MissingHere()
{
    if (geteuid() != 0) {
        return "Postfix is started as root only: these tests are not run as root";
    }
    if (access(Program.c_str(), X_OK) != 0) {
        return "Postfix is not installed (./run check installs Debian's postfix only where that removes no "
               "other mail server)";
    }
    if (getpwnam(OwnerAccount) == nullptr || getgrnam(DropGroup) == nullptr) {
        return "Postfix's account postfix or group postdrop is missing: its package did not finish installing";
    }
    return "";
}

RunningPostfix::RunningPostfix(PostfixSettings settings)
    : settings_(std::move(settings)), smtpPort_(UnusedLoopbackPort())
{
    Configure();
    Start();
}

RunningPostfix::~RunningPostfix()
{
    if (masterPid_ > 0) {
        EndPeer(masterPid_);
    }
}

bool RunningPostfix::Release()
{
    scratch_.WriteFile("conf/main.cf", Settings(scratch_, settings_, false));
    return Command({"reload"}).empty() &&
           RunServerCommand(QueueProgram, {"-c", scratch_.PathOf("conf"), "-f"}, scratch_.PathOf("postfix.out")) == 0;
}

std::vector<std::string> RunningPostfix::SessionSummaries(std::size_t awaited) const
{
    std::vector<std::string> summaries;
    const auto deadline = std::chrono::steady_clock::now() + LogWait;
    while (true) {
        summaries.clear();
        std::istringstream log(scratch_.ReadFile("postfix.log"));
        std::string line;
        while (std::getline(log, line)) {
            const std::size_t at = line.find(Disconnect);
            if (at != std::string::npos) {
                summaries.push_back(line.substr(at + Disconnect.size()));
            }
        }
        if (summaries.size() >= awaited || std::chrono::steady_clock::now() >= deadline) {
            return summaries;
        }
        std::this_thread::sleep_for(LogLook);
    }
}

std::size_t RunningPostfix::Queued() const
{
    std::size_t count = 0;
    for (const char* queue : {"maildrop", "incoming", "active", "deferred", "hold"}) {
        std::error_code ignored;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(scratch_.PathOf("queue/") + queue, ignored)) {
            count += entry.is_regular_file() ? 1 : 0;
        }
    }
    return count;
}

bool RunningPostfix::QueueEmpties() const
{
    const auto deadline = std::chrono::steady_clock::now() + LogWait;
    while (Queued() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(LogLook);
    }
    return Queued() == 0;
}

void RunningPostfix::Configure()
{
    scratch_.WriteFile("conf/main.cf", Settings(scratch_, settings_, settings_.DeferDelivery));
    scratch_.WriteFile("conf/master.cf", Services(smtpPort_));
    // Postfix makes the queue's folders itself, in a queue folder of root's;
    // its data folder must be its own.
    std::filesystem::create_directories(scratch_.PathOf("queue"));
    std::filesystem::create_directories(scratch_.PathOf("data"));
    const passwd* owner = getpwnam(OwnerAccount);
    if (owner == nullptr || chown(scratch_.PathOf("data").c_str(), owner->pw_uid, owner->pw_gid) != 0 ||
        !OpenToAll(scratch_.Dir())) {
        error_ = "cannot give Postfix its data folder";
    }
}

void RunningPostfix::Start()
{
    if (!error_.empty()) {
        return;
    }
    // postfix start returns once the master daemon is ready to serve.
    error_ = Command({"start"});
    masterPid_ = PidIn(scratch_.PathOf("queue/pid/master.pid"));
    if (error_.empty() && masterPid_ <= 0) {
        error_ = "postfix left no process number in its queue";
    }
}

std::string RunningPostfix::Command(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> all{"-c", scratch_.PathOf("conf")};
    all.insert(all.end(), arguments.begin(), arguments.end());
    if (RunServerCommand(Program, all, scratch_.PathOf("postfix.out")) == 0) {
        return "";
    }
    return "postfix " + arguments.front() + " failed: " + scratch_.ReadFile("postfix.out") +
           scratch_.ReadFile("postfix.log");
}

}  // namespace bootwell::test
