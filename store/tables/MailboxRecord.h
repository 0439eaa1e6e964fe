#pragma once

#include "store/tables/FixedText.h"

#include <cstdint>

namespace bootwell {

// One mailbox to add to "userauth.cfg". A value-initialised record is the
// zero record: every number 0, every text empty.
struct MailboxRecord {
    FixedText<65> name;
    FixedText<65> domain;  // empty: the primary domain
    FixedText<65> password;
    FixedText<129> fullname;
    FixedText<257> description;
    uint32_t authtype = 0;
    uint32_t accoutstatus = 0;
    uint32_t remotecontrol = 0;
    uint32_t sendcontrol = 0;
    uint32_t recvcontrol = 0;
    uint32_t mailquota = 0;
    uint32_t warninglimit = 0;
    uint32_t mailtotallimit = 0;
    uint32_t autoreplystatus = 0;
    uint32_t savecopy = 0;
    FixedText<129> forwardaddr;
};

}  // namespace bootwell
