#include "store/tables/DomainRecord.h"

namespace bootwell {

namespace {
constexpr uint32_t QuotaUnitsPerStorageUnit = 1024;

uint32_t StorageUnits(uint32_t quota) { return quota / QuotaUnitsPerStorageUnit; }
}  // namespace

QuotaChoice ChooseMailboxQuota(const DomainRecord& record)
{
    // Wraps when more is charged than the domain may hold; the server then
    // sees plenty of room, and so must we.
    const uint32_t remaining = record.mailboxstorage - record.usedmailboxstorage;
    bool storageReached = false;
    uint32_t quota = 0;
    if (record.maxmailboxquota != 0 && remaining >= StorageUnits(record.maxmailboxquota)) {
        quota = record.maxmailboxquota;
    } else if (remaining >= StorageUnits(record.minmailboxquota)) {
        quota = record.minmailboxquota;
    } else {
        storageReached = record.mailboxstorage != 0;
    }
    const bool countReached = record.mailboxtotal != 0 && record.usedmailboxtotal >= record.mailboxtotal;
    if (storageReached || countReached) {
        return {};
    }
    return {true, quota};
}

void ChargeMailbox(DomainRecord& record, uint32_t quota)
{
    record.usedmailboxstorage += StorageUnits(quota);
    record.usedmailboxtotal += 1;
}

}  // namespace bootwell
