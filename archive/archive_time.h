#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvolin {

// A time of --from or --to in ISO 8601 UTC: "2018-03-10T12:26:40Z" (the "Z" may be left out,
// the seconds too), or a date alone, "2018-03-10", which means the day's first second, or with
// endOfDay its last. In mission seconds: negative before the mission's start (2000-01-01), and
// beyond the times a sample can have (2^31 - 1) held to their end. Empty for any other text or a
// date that does not exist.
std::optional<std::int64_t> ParseRangeTime(std::string_view text, bool endOfDay);

} // namespace tarvolin
