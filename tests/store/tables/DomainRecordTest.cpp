#include "store/tables/DomainRecord.h"

#include <gtest/gtest.h>

namespace bootwell {
namespace {

TEST(DomainRecord, ChoosesTheQuotaOfANewMailbox)
{
    const struct {
        uint32_t mailboxstorage;
        uint32_t usedmailboxstorage;
        uint32_t maxmailboxquota;
        uint32_t minmailboxquota;
        uint32_t mailboxtotal;
        uint32_t usedmailboxtotal;
        bool admitted;
        uint32_t quota;
    } cases[] = {
        // Room for the preferred quota, exactly or with more to spare.
        {100, 80, 20480, 5120, 0, 0, true, 20480},
        {100, 0, 20480, 5120, 0, 0, true, 20480},
        // Room for the fallback quota only.
        {100, 90, 20480, 5120, 0, 0, true, 5120},
        // No room for either: the storage limit is reached.
        {100, 98, 20480, 5120, 0, 0, false, 0},
        {100, 100, 0, 1024, 0, 0, false, 0},
        // Without a storage limit nothing remains, yet the mailbox is admitted.
        {0, 0, 20480, 512, 0, 0, true, 512},
        {0, 0, 20480, 5120, 0, 0, true, 0},
        // More charged than the domain holds: the remaining storage wraps.
        {100, 150, 20480, 5120, 0, 0, true, 20480},
        {100, 150, 0, 5120, 0, 0, true, 5120},
        // The count limit, whatever the storage.
        {0, 0, 0, 0, 10, 10, false, 0},
        {0, 0, 0, 0, 10, 11, false, 0},
        {0, 0, 0, 0, 10, 9, true, 0},
        {0, 0, 0, 0, 0, 50, true, 0},
    };
    for (const auto& c : cases) {
        DomainRecord record;
        record.mailboxstorage = c.mailboxstorage;
        record.usedmailboxstorage = c.usedmailboxstorage;
        record.maxmailboxquota = c.maxmailboxquota;
        record.minmailboxquota = c.minmailboxquota;
        record.mailboxtotal = c.mailboxtotal;
        record.usedmailboxtotal = c.usedmailboxtotal;

        const QuotaChoice choice = ChooseMailboxQuota(record);

        SCOPED_TRACE(testing::Message() << "storage " << c.mailboxstorage << " used " << c.usedmailboxstorage << " max "
                                        << c.maxmailboxquota << " min " << c.minmailboxquota << " total "
                                        << c.mailboxtotal << " used " << c.usedmailboxtotal);
        EXPECT_EQ(choice.Admitted, c.admitted);
        if (c.admitted) {
            EXPECT_EQ(choice.Quota, c.quota);
        }
    }
}

TEST(DomainRecord, ChargesStorageUnitsAndOneMailbox)
{
    const struct {
        uint32_t usedmailboxstorage;
        uint32_t usedmailboxtotal;
        uint32_t quota;
        uint32_t storageAfter;
        uint32_t totalAfter;
    } cases[] = {
        {0, 0, 5120, 5, 1},
        {90, 3, 1023, 90, 4},
        {90, 3, 1024, 91, 4},
        {4294967295U, 4294967295U, 2048, 1, 0},
    };
    for (const auto& c : cases) {
        DomainRecord record;
        record.usedmailboxstorage = c.usedmailboxstorage;
        record.usedmailboxtotal = c.usedmailboxtotal;

        ChargeMailbox(record, c.quota);

        SCOPED_TRACE(testing::Message() << "quota " << c.quota);
        EXPECT_EQ(record.usedmailboxstorage, c.storageAfter);
        EXPECT_EQ(record.usedmailboxtotal, c.totalAfter);
    }
}

}  // namespace
}  // namespace bootwell
