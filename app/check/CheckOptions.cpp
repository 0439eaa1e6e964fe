/*
 * Reads and checks the plugin's time and certificate thresholds, and derives its time budgets from
 * the time-out. Seconds are parsed into microseconds, ranges into TimeRange values of only two
 * accepted shapes, and comma-separated lists into CheckLimits, with each parser leaving a reason
 * in `why` when it fails. CheckLimitsText writes limits back as text. CheckOptionsConflict runs on
 * the parsed options and returns the first message for an option missing another it needs or for
 * thresholds in the wrong order, or an empty string.
 */
#include "app/check/CheckOptions.h"

#include "app/check/CheckJudge.h"
#include "probe/ServiceProbe.h"
#include "text/DecimalNumber.h"

#include <algorithm>

namespace bootwell {

namespace {

// Six decimals make one microsecond the finest time ParseCheckSeconds accepts.
constexpr int MostDecimals = 6;
constexpr std::string_view DeliveryName = "delivery";
constexpr long long MicrosecondsPerSecond = 1'000'000;
// As long as the longest time-out a stage may have.
constexpr long long MostSeconds = ServiceProbe::LongestTimeoutSeconds;
// Three whole digits for seconds and four digits for days bound the text before it is parsed as a
// number.
constexpr std::size_t MostWholeDigits = 3;
constexpr std::size_t MostDayDigits = 4;

// Why --warning or --critical cannot be read. The plugin's first line
// shows '~' as '-' (Nagios drops it from notifications), so the examples
// give none: "-:2" would be no range at all.
std::string NotARange()
{
    return "seconds above 0 and at most " + std::to_string(MostSeconds) +
           ", with at most six decimals (0.5), or a range of them (0:2, @2:), for the services, a service's own "
           "(smtp=0.5), or delivery=RANGE for the round trip, apart by commas (1,admin=@2:,delivery=30)";
}
// These three reasons answer ranges that parse but are not accepted: a start above 0 without '@',
// an '@' with an end, and neither a start above 0 nor an end.
constexpr std::string_view LowerBound =
    "a range with a start above 0 alerts on answers faster than it, which says nothing of a service; give the "
    "time it may take (2 or 0:2 alert above 2 s), or @2: for 2 s and more";
constexpr std::string_view InvertedWithEnd =
    "an inverted range with an end alerts on answers up to its end, fast ones; give @2: for 2 s and more, or 2 "
    "for more than 2 s";
constexpr std::string_view AlertsOnAllOrNone =
    "the range alerts on every answer or on none; give the time an answer may take (2, 0:2), or @2: for 2 s and "
    "more";

// "0", "0.000": a range's start at 0, which "2" leaves out.
bool IsZeroSeconds(std::string_view text)
{
    // True only when the whole part is all zeros and the fraction is absent or all zeros; an empty
    // part has no digits, so "", "." and "0." are not zero. Example: "00.000" is zero, "0.01" is
    // not.
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? "0" : text.substr(point + 1);
    const auto zeros = [](std::string_view digits) {
        return !digits.empty() && digits.find_first_not_of('0') == std::string_view::npos;
    };
    return zeros(whole) && zeros(fraction);
}

}  // namespace

// The whole check holds back half the time-out or one second, whichever is less: 10 s gives 9 s,
// and 1 s gives 500 ms.
std::chrono::milliseconds WholeCheckTime(int timeoutSeconds)
{
    const std::chrono::milliseconds timeout = std::chrono::seconds(timeoutSeconds);
    const std::chrono::milliseconds spare = std::min<std::chrono::milliseconds>(std::chrono::seconds(1), timeout / 2);
    return timeout - spare;
}

// The network gets the whole check's time less a quarter of it or 250 ms, whichever is less: 10 s
// gives 8.75 s, and 1 s gives 375 ms.
std::chrono::milliseconds NetworkTime(int timeoutSeconds)
{
    const std::chrono::milliseconds whole = WholeCheckTime(timeoutSeconds);
    return whole - std::min<std::chrono::milliseconds>(std::chrono::milliseconds(250), whole / 4);
}

std::optional<std::chrono::microseconds> ParseCheckSeconds(std::string_view text)
{
    // The fraction is padded to six digits, so "1.25" is 1,250,000 microseconds and "5" after the
    // point is 500,000. A total of 0, such as "0.000", is refused, as is one above MostSeconds.
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (point != std::string_view::npos && !IsAsciiDigits(fraction)) {
        return std::nullopt;
    }
    // The lengths are checked before parsing, so the whole part is at most 999 and the sum cannot
    // overflow.
    if (fraction.size() > MostDecimals || whole.size() > MostWholeDigits) {
        return std::nullopt;
    }
    const std::optional<long long> seconds = ParseDecimal<long long>(whole);
    long long micro = 0;
    for (int i = 0; i < MostDecimals; ++i) {
        micro = micro * 10 + (static_cast<std::size_t>(i) < fraction.size() ? fraction[i] - '0' : 0);
    }
    if (!seconds) {
        return std::nullopt;
    }
    const long long total = *seconds * MicrosecondsPerSecond + micro;
    if (total <= 0 || total > MostSeconds * MicrosecondsPerSecond) {
        return std::nullopt;
    }
    return std::chrono::microseconds(total);
}

std::optional<TimeRange> ParseTimeRange(std::string_view text, std::string& why)
{
    // why holds the general reason from the start and is cleared only on success, so every early
    // return leaves a reason behind.
    why = NotARange();
    if (text.empty()) {
        return std::nullopt;
    }
    const bool inverted = text.starts_with('@');
    if (inverted) {
        text.remove_prefix(1);
    }
    const std::size_t colon = text.find(':');
    // "2" is "0:2", the range's start left out.
    const std::string_view start = colon == std::string_view::npos ? std::string_view() : text.substr(0, colon);
    const std::string_view end = colon == std::string_view::npos ? text : text.substr(colon + 1);
    // A start that is left out, '~', or zero seconds counts as no start; a zero start must be
    // caught here, because ParseCheckSeconds refuses 0.
    const bool startsAtZero = start.empty() || start == "~" || IsZeroSeconds(start);
    const std::optional<std::chrono::microseconds> from = startsAtZero ? std::nullopt : ParseCheckSeconds(start);
    const std::optional<std::chrono::microseconds> to = end.empty() ? std::nullopt : ParseCheckSeconds(end);
    // Every part that is given must parse, and a start may not be above its end.
    if ((!startsAtZero && !from) || (!end.empty() && !to) || (from && to && *from > *to)) {
        return std::nullopt;
    }
    // Only two shapes are accepted: an end without a start, as "2" or "0:2", which alerts above
    // it; and '@' with a start and no end, as "@2:", which alerts from it.
    if (!inverted && to && !from) {
        why.clear();
        return TimeRange(*to);
    }
    if (inverted && from && !to) {
        why.clear();
        return TimeRange(*from, true);
    }
    // What is left is a range in the form, but not one a time has use for.
    why = (!from && !to) ? AlertsOnAllOrNone : inverted ? InvertedWithEnd : LowerBound;
    return std::nullopt;
}

std::optional<CheckLimits> ParseCheckLimits(std::string_view text, std::string& why)
{
    CheckLimits limits;
    // The loop also runs when at equals the size, so an empty text or a trailing comma yields an
    // empty item, which ParseTimeRange refuses. After the last item, at moves past the size and
    // the loop ends.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        std::string_view item = text.substr(at, end - at);
        at = end + 1;
        // "name=RANGE" is the named part's, a plain range every service's.
        std::optional<TimeRange>* limit = &limits.Services;
        if (const std::size_t sign = item.find('='); sign != std::string_view::npos) {
            const std::string_view name = item.substr(0, sign);
            item.remove_prefix(sign + 1);
            const auto service = std::find_if(ServerServices.begin(), ServerServices.end(),
                                              [name](const ServerService& each) { return each.Name == name; });
            if (service != ServerServices.end()) {
                // A service's limit is stored at that service's position in ServerServices.
                limit = &limits.PerService[static_cast<std::size_t>(service - ServerServices.begin())];
            } else if (name == DeliveryName) {
                limit = &limits.Delivery;
            } else {
                why = NotARange();
                return std::nullopt;
            }
        }
        const std::optional<TimeRange> range = ParseTimeRange(item, why);
        if (!range) {
            return std::nullopt;
        }
        // Each target takes one range only: two plain ranges, or the same name twice, fail with
        // the general reason.
        if (*limit) {
            why = NotARange();
            return std::nullopt;
        }
        *limit = range;
    }
    return limits;
}

std::string CheckLimitsText(const std::optional<TimeRange>& services,
                            const std::array<std::optional<TimeRange>, ServerServices.size()>& perService,
                            const std::optional<TimeRange>& delivery)
{
    // The plain range comes first, then name=range for each service that has its own, in
    // ServerServices order, then delivery, all joined by commas with no leading comma.
    std::string text = services ? services->Text() : std::string();
    const auto add = [&text](std::string_view name, const std::optional<TimeRange>& limit) {
        if (limit) {
            text += (text.empty() ? "" : ",") + std::string(name) + "=" + limit->Text();
        }
    };
    for (const ServerService& service : ServerServices) {
        add(service.Name, perService[static_cast<std::size_t>(service.Id)]);
    }
    add(DeliveryName, delivery);
    return text;
}

std::optional<int> ParseCertificateDays(std::string_view text)
{
    // A text longer than four digits is refused before parsing, and a value above
    // MaxCertificateDays is refused after.
    const std::optional<int> days = text.size() <= MostDayDigits ? ParseDecimal<int>(text) : std::nullopt;
    if (!days || *days > CheckOptions::MaxCertificateDays) {
        return std::nullopt;
    }
    return days;
}

bool ParseCertificateLimits(std::string_view text, int& warning, int& critical)
{
    // "30,7" sets warning to 30 and critical to 7; "30" sets warning to 30 and leaves critical as
    // it came in. Neither output is written unless both values parse.
    const std::size_t comma = text.find(',');
    const std::optional<int> forWarning = ParseCertificateDays(text.substr(0, comma));
    const std::optional<int> forCritical =
        comma == std::string_view::npos ? std::optional<int>(critical) : ParseCertificateDays(text.substr(comma + 1));
    if (!forWarning || !forCritical) {
        return false;
    }
    warning = *forWarning;
    critical = *forCritical;
    return true;
}

std::string CheckOptionsConflict(const CheckOptions& options)
{
    // Returns the message for the first conflict found, or an empty string when there is none.
    // Options that need other options are checked before the order of the thresholds.
    if (!options.Mailbox.empty() && options.Domain.empty()) {
        return "--mailbox needs --domain DOMAIN";
    }
    if (options.PasswordFile && options.Mailbox.empty()) {
        return "--password-file needs --mailbox NAME";
    }
    if (options.DnsServer && options.Domain.empty()) {
        return "--dns-server needs --domain DOMAIN";
    }
    if (options.RoundTrip && options.Mailbox.empty()) {
        return "--round-trip needs --mailbox NAME";
    }
    // The one part that changes something is never left out silently; a
    // part that lacks what it needs is the check's UNKNOWN instead (UntoldPart).
    if (options.RoundTrip && !Includes(options.Only, CheckPart::Delivery)) {
        return "--round-trip needs delivery among the parts of --only";
    }
    const CheckThresholds& limits = options.Thresholds;
    // A conflict only when both ranges are given and the warning range does not alert before the
    // critical one.
    const auto notBefore = [](const std::optional<TimeRange>& warning, const std::optional<TimeRange>& critical) {
        return warning && critical && !warning->AlertsBefore(*critical);
    };
    if (notBefore(limits.Warning, limits.Critical)) {
        return "--warning " + limits.Warning->Text() + " is not below --critical " + limits.Critical->Text() +
               ": a service is slow (WARNING) before it is too slow (CRITICAL)";
    }
    // Each service is also checked with the ranges it ends up with from WarningFor and
    // CriticalFor, which take its own ranges into account.
    for (const ServerService& service : ServerServices) {
        const std::optional<TimeRange> warning = limits.WarningFor(service.Id);
        const std::optional<TimeRange> critical = limits.CriticalFor(service.Id);
        if (notBefore(warning, critical)) {
            return "--warning " + warning->Text() + " is not below --critical " + critical->Text() + " for " +
                   std::string(service.Name) + ": a service is slow (WARNING) before it is too slow (CRITICAL)";
        }
    }
    // Equal warning and critical days are allowed; only critical days above the warning days
    // conflict.
    if (limits.CertificateCriticalDays > limits.CertificateDays) {
        return "--cert-days " + std::to_string(limits.CertificateDays) + "," +
               std::to_string(limits.CertificateCriticalDays) +
               ": the critical days are more than the warning's: a certificate warns (WARNING) before it is "
               "critical (CRITICAL)";
    }
    if (notBefore(limits.DeliveryWarning, limits.DeliveryCritical)) {
        return "--warning delivery=" + limits.DeliveryWarning->Text() +
               " is not below --critical delivery=" + limits.DeliveryCritical->Text() +
               ": mail is slow (WARNING) before it is too slow (CRITICAL)";
    }
    return {};
}

}  // namespace bootwell
