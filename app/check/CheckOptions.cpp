#include "app/check/CheckOptions.h"

#include "app/check/CheckJudge.h"
#include "probe/ServiceProbe.h"
#include "text/DecimalNumber.h"

#include <algorithm>

namespace bootwell {

namespace {

constexpr int MostDecimals = 6;
constexpr std::string_view DeliveryPrefix = "delivery=";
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
                      std::optional<std::chrono::microseconds>& delivery)
{
    std::optional<std::chrono::microseconds> forServices;
    std::optional<std::chrono::microseconds> forDelivery;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        std::string_view item = text.substr(at, end - at);
        at = end + 1;
        const bool ofDelivery = item.starts_with(DeliveryPrefix);
        if (ofDelivery) {
            item.remove_prefix(DeliveryPrefix.size());
        }
        std::optional<std::chrono::microseconds>& limit = ofDelivery ? forDelivery : forServices;
        const std::optional<std::chrono::microseconds> seconds = ParseCheckSeconds(item);
        if (!seconds || limit) {
            return false;
        }
        limit = seconds;
    }
    services = forServices;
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
    const CheckThresholds& limits = options.Thresholds;
    if (limits.Warning && limits.Critical && *limits.Warning >= *limits.Critical) {
        return "--warning " + SecondsText(*limits.Warning, -1) + " is not below --critical " +
               SecondsText(*limits.Critical, -1) + ": a service is slow (WARNING) before it is too slow (CRITICAL)";
    }
    if (limits.DeliveryWarning && limits.DeliveryCritical && *limits.DeliveryWarning >= *limits.DeliveryCritical) {
        return "--warning delivery=" + SecondsText(*limits.DeliveryWarning, -1) +
               " is not below --critical delivery=" + SecondsText(*limits.DeliveryCritical, -1) +
               ": mail is slow (WARNING) before it is too slow (CRITICAL)";
    }
    return {};
}

}  // namespace bootwell
