#include "tools/standin/Maildrops.h"

#include "text/AsciiText.h"

#include <algorithm>

namespace bootwell {

std::string Maildrops::Key(std::string_view login) { return LowerAscii(login); }

void Maildrops::Deliver(std::string_view login, std::string message)
{
    const std::lock_guard lock(mutex_);
    drops_[Key(login)].push_back(std::move(message));
}

std::vector<std::string> Maildrops::Open(std::string_view login) const
{
    const std::lock_guard lock(mutex_);
    const auto drop = drops_.find(Key(login));
    return drop == drops_.end() ? std::vector<std::string>() : drop->second;
}

void Maildrops::Remove(std::string_view login, const std::vector<std::string>& opened, const std::vector<bool>& deleted)
{
    const std::lock_guard lock(mutex_);
    std::vector<std::string>& drop = drops_[Key(login)];
    for (std::size_t i = 0; i < opened.size(); ++i) {
        if (!deleted[i]) {
            continue;
        }
        // Each message once, though two may read alike.
        if (const auto found = std::find(drop.begin(), drop.end(), opened[i]); found != drop.end()) {
            drop.erase(found);
        }
    }
}

}  // namespace bootwell
