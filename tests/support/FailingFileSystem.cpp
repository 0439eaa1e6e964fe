#include "tests/support/FailingFileSystem.h"

#include <algorithm>
#include <mutex>

namespace bootwell::test {

void FailingFileSystem::FailUnder(Call call, std::string_view prefix, Error error, int times)
{
    const std::lock_guard lock(mutex_);
    rules_.push_back({call, std::string(prefix), true, error, times});
}

void FailingFileSystem::FailAt(Call call, std::string_view path, Error error, int times)
{
    const std::lock_guard lock(mutex_);
    rules_.push_back({call, std::string(path), false, error, times});
}

void FailingFileSystem::ShortenWritesUnder(std::string_view prefix, std::size_t maxBytes)
{
    const std::lock_guard lock(mutex_);
    shortWritePrefix_ = prefix;
    shortWriteBytes_ = maxBytes;
}

void FailingFileSystem::FillDiskUnder(std::string_view prefix, std::size_t roomLeft)
{
    const std::lock_guard lock(mutex_);
    fullDiskPrefix_ = prefix;
    roomLeft_ = roomLeft;
}

void FailingFileSystem::OnCall(Call call, std::string_view path, std::function<void()> action)
{
    const std::lock_guard lock(mutex_);
    hooks_.push_back({call, std::string(path), std::move(action)});
}

bool FailingFileSystem::Fails(Call call, std::string_view path)
{
    // A test's own steps run unlocked: they may use the files themselves.
    std::vector<std::function<void()>> actions;
    {
        const std::lock_guard lock(mutex_);
        for (const Hook& hook : hooks_) {
            if (hook.AtCall == call && hook.Path == path) {
                actions.push_back(hook.Action);
            }
        }
    }
    for (const std::function<void()>& action : actions) {
        action();
    }
    const std::lock_guard lock(mutex_);
    for (Rule& rule : rules_) {
        const bool matches = rule.Prefix ? path.starts_with(rule.Path) : path == rule.Path;
        if (rule.FailedCall != call || !matches || rule.Remaining == 0) {
            continue;
        }
        if (rule.Remaining > 0) {
            --rule.Remaining;
        }
        ++failures_;
        SetError(rule.FailsWith);
        return true;
    }
    return false;
}

bool FailingFileSystem::FailsOn(Call call, std::intptr_t file)
{
    std::string path;
    {
        const std::lock_guard lock(mutex_);
        const auto open = openPaths_.find(file);
        if (open == openPaths_.end()) {
            return false;
        }
        path = open->second;
    }
    return Fails(call, path);
}

void FailingFileSystem::Opened(std::intptr_t file, std::string_view path)
{
    const std::lock_guard lock(mutex_);
    openPaths_[file] = path;
}

void FailingFileSystem::Closed(std::intptr_t file)
{
    const std::lock_guard lock(mutex_);
    openPaths_.erase(file);
}

int FailingFileSystem::FailureCount() const
{
    const std::lock_guard lock(mutex_);
    return failures_;
}

int FailingFileSystem::Pauses() const
{
    const std::lock_guard lock(mutex_);
    return pauses_;
}

void FailingFileSystem::CountPause()
{
    const std::lock_guard lock(mutex_);
    ++pauses_;
}

std::string FailingFileSystem::PathIn(std::intptr_t folder, std::string_view name) const
{
    const std::lock_guard lock(mutex_);
    const auto open = openPaths_.find(folder);
    if (open == openPaths_.end()) {
        return std::string(name);
    }
    std::string path = open->second;
    // The folder itself, or a handle's own entry (readlinkat's "").
    if (name.empty() || name == ".") {
        return path;
    }
    if (!path.empty() && path.back() != '/' && path.back() != '\\') {
        path += '/';
    }
    return path + std::string(name);
}

std::size_t FailingFileSystem::WritableBytes(std::intptr_t file, std::size_t count)
{
    const std::lock_guard lock(mutex_);
    const auto open = openPaths_.find(file);
    const std::string_view path = open != openPaths_.end() ? std::string_view(open->second) : std::string_view();
    if (shortWriteBytes_ > 0 && path.starts_with(shortWritePrefix_)) {
        count = std::min(count, shortWriteBytes_);
    }
    if (fullDiskPrefix_.empty() || !path.starts_with(fullDiskPrefix_) || count == 0) {
        return count;
    }
    if (roomLeft_ == 0) {
        SetError(Error::DiskFull);
        return 0;
    }
    count = std::min(count, roomLeft_);
    roomLeft_ -= count;
    return count;
}

}  // namespace bootwell::test
