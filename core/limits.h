#pragma once

#include "core/channels.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvolin {

// Where a value stands against its channel's limits. A value equal to a limit is inside it.
enum class LimitLevel : std::uint8_t { Inside, WarningLow, WarningHigh, AlarmLow, AlarmHigh };

// The four limits of a channel in the order of a limits file's columns.
enum class LimitKind : std::uint8_t { LowAlarm, LowWarning, HighWarning, HighAlarm };

struct ChannelLimits {
    std::array<std::optional<double>, 4> values; // by LimitKind; empty: none
    std::array<std::string, 4> texts;            // as the file wrote them, for messages

    bool Any() const { return values[0] || values[1] || values[2] || values[3]; }
    friend bool operator==(const ChannelLimits&, const ChannelLimits&) = default;
};

// Warning and alarm limits of the nine channels, as a mission's team publishes them in a limits
// file: one channel a line by its JSON Lines name, then low alarm, low warning, high warning and
// high alarm in the channel's JSON Lines unit, "-" for none, "#" to the line's end a comment.
class Limits {
  public:
    const ChannelLimits& Of(int channel) const {
        return channels_[static_cast<std::size_t>(channel)];
    }
    ChannelLimits& Of(int channel) { return channels_[static_cast<std::size_t>(channel)]; }
    bool Empty() const;

    LimitLevel Check(int channel, double value) const {
        const auto& limits = channels_[static_cast<std::size_t>(channel)].values;
        if (limits[0] && value < *limits[0]) {
            return LimitLevel::AlarmLow;
        }
        if (limits[3] && value > *limits[3]) {
            return LimitLevel::AlarmHigh;
        }
        if (limits[1] && value < *limits[1]) {
            return LimitLevel::WarningLow;
        }
        if (limits[2] && value > *limits[2]) {
            return LimitLevel::WarningHigh;
        }
        return LimitLevel::Inside;
    }

    friend bool operator==(const Limits&, const Limits&) = default;

  private:
    // Without a "{}": clang 14 crashes parsing a Limits declared with one.
    std::array<ChannelLimits, kChannelCount> channels_;
};

// "alarm-low", "warning-high", ...: a level as JSON Lines name it; empty for Inside.
std::string_view LimitLevelKey(LimitLevel level);
bool IsAlarm(LimitLevel level);
// The limit that a value at this level is beyond.
LimitKind LimitBeyond(LimitLevel level);

// Limits read from a file's text (a UTF-8 byte-order mark at its start skipped); fileName only
// names it in the error, which is "FILE:LINE: what is wrong" for the first bad line (the file's
// text it shows with control characters as \xNN), or says that no line gives a limit.
struct LimitsReading {
    std::optional<Limits> limits;
    std::string error;
};
LimitsReading ParseLimits(std::string_view text, const std::string& fileName);
// The same from the file at path (UTF-8); a file that cannot be read, is not a regular file
// (never waited for) or is far larger than a limits file can be, is an error that says so.
LimitsReading ReadLimitsFile(const std::string& path);

} // namespace tarvolin
