// Built by two CTest cases, never run: whole, it compiles; with
// BOOTWELL_MISSING_ROW its table lacks a row of its enum, and the build
// must refuse it (ReasonTable.h).
#include "app/texts/ReasonTable.h"

#include <array>

namespace bootwell::table_proof {

enum class Weather { Sun, Rain, Snow, Count };

struct WeatherRow {
    Weather Is;
    std::string_view Word;
};

constexpr auto WeatherRows = std::to_array<WeatherRow>({
    {Weather::Sun, "sun"},
    {Weather::Rain, "rain"},
#ifndef BOOTWELL_MISSING_ROW
    {Weather::Snow, "snow"},
#endif
});
static_assert(OneRowPerValue(WeatherRows));

// Outside an anonymous namespace, so that no warning of an unused function
// fails the whole build for another reason than the table.
std::string_view WordOf(Weather weather) { return RowOf(WeatherRows, weather).Word; }

}  // namespace bootwell::table_proof
