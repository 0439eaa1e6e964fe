#include "store/tables/PrimaryDomain.h"

#include <mutex>

namespace bootwell {

namespace {

struct Guarded {
    std::mutex mutex;
    std::string value;
};

Guarded& Primary()
{
    static Guarded primary;
    return primary;
}

}  // namespace

std::string PrimaryDomain::Get()
{
    const std::lock_guard lock(Primary().mutex);
    return Primary().value;
}

bool PrimaryDomain::IsEmpty()
{
    const std::lock_guard lock(Primary().mutex);
    return Primary().value.empty();
}

void PrimaryDomain::Set(std::string_view name)
{
    const std::lock_guard lock(Primary().mutex);
    Primary().value.assign(name.substr(0, MaxLength));
}

void PrimaryDomain::Clear()
{
    const std::lock_guard lock(Primary().mutex);
    Primary().value.clear();
}

}  // namespace bootwell
