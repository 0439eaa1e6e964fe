#include "app/report/TimeRange.h"

#include "text/SecondsText.h"

namespace bootwell {

std::string TimeRange::Text() const
{
    const std::string seconds = SecondsText(Limit, -1);
    return AtLimitToo ? "@" + seconds + ":" : seconds;
}

}  // namespace bootwell
