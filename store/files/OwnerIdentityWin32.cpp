/*
 * Gives OwnerIdentity its Windows side, where no identity is ever switched: Of always returns an
 * empty identity and no problem, Acting is always false, Restore does nothing and AsItself simply
 * runs its step, so only RunsAsRoot asks the system anything.
 */
#include "store/files/OwnerIdentity.h"

#include <windows.h>

namespace bootwell {

struct OwnerIdentity::State {};

OwnerIdentity::OwnerIdentity() = default;
OwnerIdentity::~OwnerIdentity() = default;
OwnerIdentity::OwnerIdentity(OwnerIdentity&& other) noexcept = default;
OwnerIdentity& OwnerIdentity::operator=(OwnerIdentity&& other) noexcept = default;

void OwnerIdentity::Restore() noexcept {}

// Elevated: the token is an administrator's with its full rights.
bool OwnerIdentity::RunsAsRoot()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    // The token's elevation flag decides; a token that cannot be opened or queried counts as not
    // elevated.
    const BOOL asked = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    return asked && elevation.TokenIsElevated != 0;
}

bool OwnerIdentity::Acting() { return false; }

OwnerIdentity OwnerIdentity::Of(const PlatformFolder& /*install*/, FileProblem& problem, std::string& /*owner*/)
{
    problem = {};
    return {};
}

FileProblem OwnerIdentity::AsItself(const std::function<FileProblem()>& step) { return step(); }

}  // namespace bootwell
