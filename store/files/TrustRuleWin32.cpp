#include "store/files/TrustRule.h"

#include "store/files/win32/Accounts.h"
#include "store/files/win32/FileCalls.h"

#include <sddl.h>

#include <functional>
#include <memory>
#include <vector>

namespace bootwell {

using namespace win32_files;

namespace {

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};
using HeldDescriptor = std::unique_ptr<void, LocalFreer>;

// Every right that changes a file or folder, its entries, or who may.
constexpr ACCESS_MASK WriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                    FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

std::string Joined(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names) {
        joined += joined.empty() ? name : ", " + name;
    }
    return joined;
}

// Who the access list lets write, of those `trusted` does not trust, by
// name; false where the list cannot be read. No list at all lets everyone.
bool OthersWhoMayWrite(PACL list, std::vector<std::string>& others, const std::function<bool(PSID)>& trusted)
{
    if (list == nullptr) {
        others.push_back(AccountName(WellKnownSid(WinWorldSid)));
        return true;
    }
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(list, i, &entry)) {
            return false;
        }
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // An entry that only passes on to new entries grants nothing here.
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0 ||
            (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE)) {
            continue;
        }
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        const PSID grantee = const_cast<DWORD*>(&allowed->SidStart);
        if ((allowed->Mask & WriteRights) != 0 && !trusted(grantee)) {
            others.push_back(AccountName(grantee));
        }
    }
    return true;
}

}  // namespace

struct TrustRule::State {
    Sid Owner;
    Sid Self;

    bool Trusts(PSID account) const
    {
        return IsAdministration(account) || SameAccount(Owner, account) || SameAccount(Self, account);
    }
};

TrustRule::TrustRule() : state_(std::make_shared<const State>()) {}

TrustRule TrustRule::Of(const PlatformFolder& install, FileProblem& problem)
{
    auto state = std::make_shared<State>();
    if (const DWORD error = OwnerOf(reinterpret_cast<HANDLE>(install.Get()), state->Owner); error != ERROR_SUCCESS) {
        problem = FileProblemOf(static_cast<int>(error));
        return {};
    }
    state->Self = ProcessUser();
    problem = {};
    return TrustRule(std::move(state));
}

FileProblem TrustRule::JudgeOwnerAndWriters(PlatformFile::Native native, const std::string& path) const
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = Files().Security(reinterpret_cast<HANDLE>(native),
                                         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, descriptor);
    if (error != ERROR_SUCCESS) {
        return FileProblemOf(static_cast<int>(error));
    }
    const HeldDescriptor held(descriptor);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    BOOL present = FALSE;
    PACL list = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);

    const bool ownerTrusted = owner != nullptr && state_->Trusts(owner);
    // OWNER RIGHTS stands for the owner, who is judged as such.
    const Sid ownerRights = WellKnownSid(WinCreatorOwnerRightsSid);
    std::vector<std::string> others;
    const bool listed = OthersWhoMayWrite(present ? list : nullptr, others, [&](PSID grantee) {
        return SameAccount(ownerRights, grantee) ? ownerTrusted : state_->Trusts(grantee);
    });
    if (!listed) {
        return LastFileProblem();
    }
    if (ownerTrusted && others.empty()) {
        return {};
    }
    Refusal refused;
    refused.Is = Refusal::Why::OpenToOthers;
    refused.Path = path;
    refused.Owner = owner != nullptr ? AccountName(owner) : std::string("?");
    // The owner may always change the access list itself.
    refused.Rights = others.empty() ? refused.Owner : Joined(others);
    refused.Trusted = AccountName(state_->Owner);
    return FileProblem(std::move(refused));
}

FileProblem TrustRule::JudgeKept(const PlatformFile& file, const std::string& path) const
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!Files().Information(Handle(file), information)) {
        return LastFileProblem();
    }
    if (information.nNumberOfLinks <= 1) {
        return {};
    }
    Refusal refused;
    refused.Is = Refusal::Why::OtherLinks;
    refused.Path = path;
    refused.Trusted = AccountName(state_->Owner);
    return FileProblem(std::move(refused));
}

// Its own access list, inherited by what is made in it, and none of its
// parent's: the system, administrators, the installation's owner and this
// account may do everything, nobody else anything.
FileProblem TrustRule::MakePrivateFolder(const PlatformFolder& parent, std::string_view name) const
{
    std::string list = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    for (const Sid* account : {&state_->Owner, &state_->Self}) {
        if (const std::string text = SidText(*account); !text.empty()) {
            list += "(A;OICI;FA;;;" + text + ")";
        }
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(list.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return LastFileProblem();
    }
    const HeldDescriptor held(descriptor);
    return Files().MakeFolder(parent.PathOf(name).c_str(), descriptor) ? FileProblem{} : LastFileProblem();
}

// A new file takes its folder's access list, which MakeFolder set.
FileProblem TrustRule::HandOver(PlatformFile::Native /*native*/) const { return {}; }

}  // namespace bootwell
