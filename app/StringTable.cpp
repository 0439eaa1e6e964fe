#include "app/StringTable.h"

#include <array>

namespace bootwell {

namespace {

constexpr std::array<BuiltInTextEntry, 58> Texts{{
    {101, "About(&A)..."},
    {102, "Mailbox name can not be empty!"},
    {103, "Password can not be empty!"},
    {104, "Mailbox name contains invaild char(s)!"},
    {105, "Password and confirm password must be the same!"},
    {106, "Bellwick Bootwell Tool"},
    {107, "Add new domain %s success."},
    {108, "Add new domain %s failure."},
    {109, "The domain %s has existed."},
    {110, "Add new mailbox %s@%s success."},
    {111, "Add new mailbox %s@%s failure."},
    {112, "The mailbox %s@%s has existed."},
    {113, "You can test the mailbox using Outlook Express, Parlo, etc."},
    {114, "SMTP server: %s"},
    {115, "SMTP port: %s"},
    {116, "Enable SMTP authentication "},
    {117, "Disable SMTP authentication "},
    {118, "POP3 server: %s"},
    {119, "POP3 port: %s"},
    {120, "Webmail URL: http://%s:%s/ "},
    {121, "The domain %s didn't find."},
    {122, "The mailbox %s@%s didn't find."},
    {123, "Bootwell starting......"},
    {124, "Bootwell finish."},
    {125, "Initialization winsocket error!"},
    {126, "Geting service config parameter occurs error!"},
    {127, "POP3 user: %s"},
    {128, "POP3 password: %s"},
    {129, "ADMIN server: %s"},
    {130, "ADMIN port: %s"},
    {131, "Connect %s server success!"},
    {132, "Connect %s server failure!"},
    {137, "The quota or number that all of mailbox in the domain have attached the domain limitation!"},
    // Each reason line: label, host, port, then what the reason needs; the
    // last "%s" takes the port's holder, or nothing.
    {140, "Why a service did not answer:"},
    {141, "%s %s:%s: nothing listens there (connection refused)%s."},
    {142, "%s %s:%s: no answer to the connection within the time-out%s."},
    {143, "%s %s:%s: accepted the connection, but sent no greeting within the time-out%s."},
    {144, "%s %s:%s: accepted the connection, but did not finish the SSL/TLS handshake within the time-out%s."},
    {145, "%s %s:%s: greeted, but did not take the goodbye within the time-out%s."},
    {146, "%s %s:%s answered, but not as Bellwick Server: \"%s\"%s."},
    {147, "%s %s:%s: the SSL/TLS handshake failed (%s)%s."},
    {148, "%s %s:%s: the host name could not be resolved."},
    {149, "%s %s:%s: the connection failed (%s)%s."},
    {150, "(port held by %s, pid %s)"},
    {151, "Waiting for %s at %s:%s, %s s of %s"},
    // Each line names the file first; 158 then gives its owner and group,
    // 159 and 162 the system's message.
    {152, "Why a change was not saved:"},
    {153, "%s: permission denied."},
    {154, "%s: the disk is full."},
    {155, "%s: locked by another program."},
    {156, "%s: not a regular file."},
    {157, "%s: changed by the server in every round."},
    {158, "%s: this account cannot give a new file its owner and group (%s); run bootwell as that owner or as root."},
    {159, "%s: its access list or extended attributes cannot be given to a new file (%s)."},
    {160, "%s: the file is missing."},
    {161, "%s: not a configuration file bootwell can change."},
    {162, "%s: %s."},
    {163, "%s %s:%s: the configured port is not a valid port (1 to 65535)."},
    {164, "Domain name is longer than 64 characters in its ASCII form!"},
}};

}  // namespace

std::string_view BuiltInText(unsigned id)
{
    for (const auto& [textId, text] : Texts) {
        if (textId == id) {
            return text;
        }
    }
    return {};
}

std::span<const BuiltInTextEntry> BuiltInTexts() { return Texts; }

}  // namespace bootwell
