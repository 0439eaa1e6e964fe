#pragma once

#include "store/tables/FixedText.h"

#include <cstdint>

namespace bootwell {

// One domain of "domain.cfg". A value-initialised record is the zero record:
// every number 0, every text empty.
struct DomainRecord {
    FixedText<65> domain;
    uint32_t type = 0;
    FixedText<129> description;
    FixedText<129> ntauthdomain;
    uint32_t allowforward = 0;
    FixedText<65> defaultmailbox;
    uint32_t signaturenum = 0;
    uint32_t externalmailnum = 0;
    uint32_t maxpop3mailsize = 0;
    uint32_t maxpop3mailtotal = 0;
    FixedText<129> adminmailbox;
    FixedText<129> directlyvisiturl;
    uint32_t maxmailboxquota = 0;
    uint32_t minmailboxquota = 0;
    uint32_t maxmailboxmailnum = 0;
    uint32_t allowregister = 0;
    uint32_t adminconfirm = 0;
    uint32_t sendnotifymail = 0;
    uint32_t mailboxstorage = 0;
    uint32_t mailboxtotal = 0;
    uint32_t usedmailboxstorage = 0;
    uint32_t usedmailboxtotal = 0;
};

// Whether a domain admits one more mailbox, and with which quota.
struct QuotaChoice {
    bool Admitted = false;
    uint32_t Quota = 0;
};

// Storage is counted in units of 1024 quota units; all arithmetic is
// unsigned 32-bit and wraps.
QuotaChoice ChooseMailboxQuota(const DomainRecord& record);
void ChargeMailbox(DomainRecord& record, uint32_t quota);

}  // namespace bootwell
