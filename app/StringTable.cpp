#include "app/StringTable.h"

#include <array>

namespace bootwell {

namespace {

constexpr std::array<BuiltInTextEntry, 33> Texts{{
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
