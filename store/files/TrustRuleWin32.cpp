#include "store/files/TrustRule.h"

#include "store/files/win32/Accounts.h"
#include "store/files/win32/FileCalls.h"

#include <sddl.h>

#include <functional>
#include <memory>
#include <vector>

namespace bootwell {

using namespace win32_files;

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
    const HeldSecurity held(descriptor);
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
    refused.Rights = others.empty() ? refused.Owner : JoinedNames(others);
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
    const HeldSecurity held(descriptor);
    return Files().MakeFolder(parent.PathOf(name).c_str(), descriptor) ? FileProblem{} : LastFileProblem();
}

// A new file takes its folder's access list, which MakeFolder set.
FileProblem TrustRule::HandOver(PlatformFile::Native /*native*/) const { return {}; }

bool TrustRule::OwnedByRoot(const PlatformFolder& folder)
{
    Sid owner;
    return OwnerOf(reinterpret_cast<HANDLE>(folder.Get()), owner) == ERROR_SUCCESS && !owner.empty() &&
           IsAdministration(owner.data());
}

// An elevated wizard cannot act as another account, and the file it puts
// back gets the rights of the one it replaces (ReplaceFileW): a run's
// folder the trust rule trusts is one only administrators, the
// installation's owner and this account may write.
FileProblem TrustRule::JudgeRestore(const PlatformFolder& /*run*/, const TargetFile& /*target*/) const { return {}; }

}  // namespace bootwell
