#include "tests/support/RunningDovecot.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/PeerProcess.h"
#include "tools/loopback/LocalPorts.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace bootwell::test {

namespace {

const std::string Program = "/usr/sbin/dovecot";
// The configuration below is in the form Dovecot 2.3 reads; 2.4 renamed
// most of it.
constexpr std::string_view ReadVersion = "2.3.";
// Dovecot's own accounts, which Debian's package adds: its processes
// drop to them.
constexpr const char* InternalAccount = "dovecot";
constexpr const char* LoginAccount = "dovenull";
// An account by its number alone that owns the mail, as Dovecot will not
// touch mail as root.
constexpr uint32_t MailOwner = 5004;

std::string Configuration(const ScratchFolder& scratch, uint16_t port, bool refuseExpunge)
{
    const std::string dir = scratch.Dir();
    std::ostringstream text;
    text << "base_dir = " << dir << "run\n"
         << "state_dir = " << dir << "state\n"
         << "log_path = " << dir << "dovecot.log\n"
         << "instance_name = bootwell-test-" << port << "\n"
         << "protocols = pop3\n"
         << "listen = 127.0.0.1\n"
         << "ssl = no\n"
         << "disable_plaintext_auth = no\n"
         << "auth_mechanisms = plain login\n"
         << "default_internal_user = " << InternalAccount << "\n"
         << "default_login_user = " << LoginAccount << "\n"
         << "first_valid_uid = " << MailOwner << "\n"
         << "mail_location = maildir:" << dir << "mail/%n/Maildir\n"
         << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " << dir << "conf/users\n}\n"
         << "userdb {\n  driver = static\n  args = uid=" << MailOwner << " gid=" << MailOwner << " home=" << dir
         << "mail/%n\n}\n"
         << "service pop3-login {\n  inet_listener pop3 {\n    address = 127.0.0.1\n    port = " << port
         << "\n  }\n}\n";
    if (refuseExpunge) {
        // The access list grants the owner everything but the rights to
        // mark deleted and to expunge ('t', 'e'): Dovecot takes DELE,
        // which only marks, and refuses the expunge that QUIT asks for.
        text << "mail_plugins = acl\nplugin {\n  acl = vfile:" << dir << "conf/acl\n}\n";
    }
    return text.str();
}

}  // namespace

std::string RunningDovecot::MissingHere()
{
    if (geteuid() != 0) {
        return "Dovecot is started as root only: these tests are not run as root";
    }
    if (access(Program.c_str(), X_OK) != 0) {
        return "Dovecot is not installed (Debian's dovecot-pop3d; ./run check installs it)";
    }
    for (const char* account : {InternalAccount, LoginAccount}) {
        if (getpwnam(account) == nullptr) {
            return std::string("Dovecot's account ") + account + " is missing: its package did not finish installing";
        }
    }
    const ProgramResult version = RunProgram(Program, {"--version"}, "");
    if (!version.Out.starts_with(ReadVersion)) {
        return "Dovecot " + version.Out.substr(0, version.Out.find('\n')) + " is here: the tests configure 2.3";
    }
    return "";
}

RunningDovecot::RunningDovecot(DovecotSettings settings) : pop3Port_(UnusedLoopbackPort())
{
    Configure(settings);
    Start();
}

RunningDovecot::~RunningDovecot() { Stop(); }

uint32_t RunningDovecot::MailAccount() { return MailOwner; }

std::vector<std::string> RunningDovecot::Messages() const
{
    std::vector<std::string> messages;
    for (const char* folder : {"new", "cur"}) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(Maildir() + folder, ignored)) {
            std::ifstream file(entry.path(), std::ios::binary);
            messages.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    return messages;
}

void RunningDovecot::Configure(const DovecotSettings& settings)
{
    scratch_.WriteFile("conf/dovecot.conf", Configuration(scratch_, pop3Port_, settings.RefuseExpunge));
    scratch_.WriteFile("conf/users", std::string(Login) + ":{PLAIN}" + std::string(Password) + "\n");
    scratch_.WriteFile("conf/acl", "INBOX owner lrws\n");
    for (const char* folder : {"cur", "new", "tmp"}) {
        std::filesystem::create_directories(Maildir() + folder);
    }
    // Its login processes, under their own account, pass through to the
    // sockets Dovecot makes in here; the mail is its owner's.
    if (!GiveTree(scratch_.PathOf("mail"), MailOwner) || !OpenToAll(scratch_.Dir())) {
        error_ = "cannot give the mailbox to its account";
    }
}

void RunningDovecot::Start()
{
    if (!error_.empty()) {
        return;
    }
    const std::string output = scratch_.PathOf("dovecot.out");
    if (RunServerCommand(Program, {"-c", scratch_.PathOf("conf/dovecot.conf")}, output) != 0) {
        error_ = "dovecot did not start: " + scratch_.ReadFile("dovecot.out") + scratch_.ReadFile("dovecot.log");
        return;
    }
    masterPid_ = PidIn(scratch_.PathOf("run/master.pid"));
    if (masterPid_ <= 0) {
        error_ = "dovecot left no process number in its run folder";
    }
}

void RunningDovecot::Stop()
{
    if (masterPid_ > 0) {
        EndPeer(masterPid_);
    }
}

}  // namespace bootwell::test
