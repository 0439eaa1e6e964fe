#include "app/check/CheckOptions.h"

#include "app/check/CheckJudge.h"
#include "probe/ServiceProbe.h"
#include "text/DecimalNumber.h"

#include <algorithm>

namespace bootwell {

namespace {

constexpr int MostDecimals = 6;
constexpr std::string_view DeliveryName = "delivery";
constexpr long long MicrosecondsPerSecond = 1'000'000;
// As long as the longest time-out a stage may have.
constexpr long long MostSeconds = ServiceProbe::LongestTimeoutSeconds;
constexpr std::size_t MostWholeDigits = 3;
constexpr std::size_t MostDayDigits = 4;

}  // namespace

std::chrono::milliseconds WholeCheckTime(int timeoutSeconds)
{
    const std::chrono::milliseconds timeout = std::chrono::seconds(timeoutSeconds);
    const std::chrono::milliseconds spare = std::min<std::chrono::milliseconds>(std::chrono::seconds(1), timeout / 2);
    return timeout - spare;
}

std::chrono::milliseconds NetworkTime(int timeoutSeconds)
{
    const std::chrono::milliseconds whole = WholeCheckTime(timeoutSeconds);
    return whole - std::min<std::chrono::milliseconds>(std::chrono::milliseconds(250), whole / 4);
}

std::optional<std::chrono::microseconds> ParseCheckSeconds(std::string_view text)
{
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (point != std::string_view::npos && !IsAsciiDigits(fraction)) {
        return std::nullopt;
    }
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

bool ParseCheckLimits(std::string_view text, std::optional<std::chrono::microseconds>& services,
                      std::array<std::optional<std::chrono::microseconds>, ServerServices.size()>& perService,
                      std::optional<std::chrono::microseconds>& delivery)
{
    std::optional<std::chrono::microseconds> forServices;
    std::array<std::optional<std::chrono::microseconds>, ServerServices.size()> forEach{};
    std::optional<std::chrono::microseconds> forDelivery;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        std::string_view item = text.substr(at, end - at);
        at = end + 1;
        // "name=SECONDS" is the named part's, plain seconds every service's.
        std::optional<std::chrono::microseconds>* limit = &forServices;
        if (const std::size_t sign = item.find('='); sign != std::string_view::npos) {
            const std::string_view name = item.substr(0, sign);
            item.remove_prefix(sign + 1);
            const auto service = std::find_if(ServerServices.begin(), ServerServices.end(),
                                              [name](const ServerService& each) { return each.Name == name; });
            if (service != ServerServices.end()) {
                limit = &forEach[static_cast<std::size_t>(service - ServerServices.begin())];
            } else if (name == DeliveryName) {
                limit = &forDelivery;
            } else {
                return false;
            }
        }
        const std::optional<std::chrono::microseconds> seconds = ParseCheckSeconds(item);
        if (!seconds || *limit) {
            return false;
        }
        *limit = seconds;
    }
    services = forServices;
    perService = forEach;
    delivery = forDelivery;
    return true;
}

std::optional<int> ParseCertificateDays(std::string_view text)
{
    const std::optional<int> days = text.size() <= MostDayDigits ? ParseDecimal<int>(text) : std::nullopt;
    if (!days || *days > CheckOptions::MaxCertificateDays) {
        return std::nullopt;
    }
    return days;
}

bool ParseCertificateLimits(std::string_view text, int& warning, int& critical)
{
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
    if (limits.Warning && limits.Critical && *limits.Warning >= *limits.Critical) {
        return "--warning " + SecondsText(*limits.Warning, -1) + " is not below --critical " +
               SecondsText(*limits.Critical, -1) + ": a service is slow (WARNING) before it is too slow (CRITICAL)";
    }
    for (const ServerService& service : ServerServices) {
        const std::optional<std::chrono::microseconds> warning = limits.WarningFor(service.Id);
        const std::optional<std::chrono::microseconds> critical = limits.CriticalFor(service.Id);
        if (warning && critical && *warning >= *critical) {
            return "--warning " + SecondsText(*warning, -1) + " is not below --critical " + SecondsText(*critical, -1) +
                   " for " + std::string(service.Name) +
                   ": a service is slow (WARNING) before it is too slow (CRITICAL)";
        }
    }
    if (limits.CertificateCriticalDays > limits.CertificateDays) {
        return "--cert-days " + std::to_string(limits.CertificateDays) + "," +
               std::to_string(limits.CertificateCriticalDays) +
               ": the critical days are more than the warning's: a certificate warns (WARNING) before it is "
               "critical (CRITICAL)";
    }
    if (limits.DeliveryWarning && limits.DeliveryCritical && *limits.DeliveryWarning >= *limits.DeliveryCritical) {
        return "--warning delivery=" + SecondsText(*limits.DeliveryWarning, -1) +
               " is not below --critical delivery=" + SecondsText(*limits.DeliveryCritical, -1) +
               ": mail is slow (WARNING) before it is too slow (CRITICAL)";
    }
    return {};
}

}  // namespace bootwell
