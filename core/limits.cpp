/*
 * Reads a limits file into warning and alarm limits for each channel, and names and sorts the
 * levels a value can stand at against them. ReadLimitsFile opens the path, checks that it is a
 * regular file no larger than 1 MiB, reads it whole and hands the text to ParseLimits. ParseLimits
 * walks it line by line: it cuts each "#" comment, splits the rest into fields at whitespace, maps
 * the first field to a channel and parses the other four as limits. The first wrong line ends the
 * reading with an error that names that line.
 */
#include "core/limits.h"

#include "platform/file_access.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace tarvolin {
namespace {

// A limits file is a few lines: a larger file is something else, not read whole into memory.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// Column names in LimitKind order, indexed like ChannelLimits::values, for error messages.
constexpr std::array<std::string_view, 4> kKindNames{"low alarm", "low warning", "high warning",
                                                     "high alarm"};

// Splits at runs of whitespace, so leading, trailing or doubled blanks give no empty fields: " a
// b\r" gives {"a", "b"}, and a blank line gives none.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        start = line.find_first_not_of(" \t\r\v\f", start);
        if (start == std::string_view::npos) {
            return fields;
        }
        // On the last field find_first_of gives npos, and min turns it into the line's end.
        const std::size_t end = std::min(line.find_first_of(" \t\r\v\f", start), line.size());
        fields.push_back(line.substr(start, end - start));
        start = end;
    }
}

// Exact, case-sensitive match against kChannelKeys; the position of the matching key is the
// channel number.
std::optional<int> ChannelOfKey(std::string_view key) {
    for (int channel = 0; channel < kChannelCount; ++channel) {
        if (kChannelKeys[static_cast<std::size_t>(channel)] == key) {
            return channel;
        }
    }
    return std::nullopt;
}

// A number with a decimal point whatever the locale: from_chars reads no locale.
std::optional<double> Number(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The whole field must be consumed, so "1.5x" fails; "inf" and "nan" parse but are refused as
    // not finite. from_chars takes no leading "+".
    if (result.ec != std::errc{} || result.ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// A field of the file as a message shows it: control characters (a terminal's escapes in a
// published file, say) are written as \xNN, so that the message shows what the file holds and
// does nothing to the terminal.
std::string Shown(std::string_view field) {
    std::string shown;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        // C1 controls (U+0080 to U+009F) are control characters too, as UTF-8 writes them.
        const bool c1 = byte == 0xC2 && i + 1 < field.size() &&
                        static_cast<unsigned char>(field[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(field[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            // A C1 control has both of its bytes escaped: C2 9B becomes "\xC2\x9B".
            for (std::size_t n = 0; n < (c1 ? 2U : 1U); ++n) {
                // Room for the four characters "\xNN" and the terminating null.
                char escape[5];
                std::snprintf(escape, sizeof escape, "\\x%02X",
                              static_cast<unsigned char>(field[i + n]));
                shown += escape;
            }
            // Steps past the second byte of a C1 pair, which was already written.
            i += c1 ? 1 : 0;
        } else {
            shown += field[i];
        }
    }
    return shown;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Joins the channel keys with ", " and puts no separator before the first.
std::string KeyList() {
    std::string list;
    for (const std::string_view key : kChannelKeys) {
        list.append(list.empty() ? "" : ", ").append(key);
    }
    return list;
}

} // namespace

// True when no channel has any of its four limits given, for example a file of comments only, or
// one whose limits are all "-".
bool Limits::Empty() const {
    for (const ChannelLimits& channel : channels_) {
        if (channel.Any()) {
            return false;
        }
    }
    return true;
}

// Inside, and any value outside the enumeration, reaches the empty view at the end.
std::string_view LimitLevelKey(LimitLevel level) {
    switch (level) {
    case LimitLevel::Inside:
        break;
    case LimitLevel::WarningLow:
        return "warning-low";
    case LimitLevel::WarningHigh:
        return "warning-high";
    case LimitLevel::AlarmLow:
        return "alarm-low";
    case LimitLevel::AlarmHigh:
        return "alarm-high";
    }
    return {};
}

bool IsAlarm(LimitLevel level) {
    return level == LimitLevel::AlarmLow || level == LimitLevel::AlarmHigh;
}

// Inside falls through to HighAlarm as well, so the result means something only for a level beyond
// a limit.
LimitKind LimitBeyond(LimitLevel level) {
    switch (level) {
    case LimitLevel::AlarmLow:
        return LimitKind::LowAlarm;
    case LimitLevel::WarningLow:
        return LimitKind::LowWarning;
    case LimitLevel::WarningHigh:
        return LimitKind::HighWarning;
    case LimitLevel::Inside:
    case LimitLevel::AlarmHigh:
        break;
    }
    return LimitKind::HighAlarm;
}

LimitsReading ParseLimits(std::string_view text, const std::string& fileName) {
    Limits limits;
    // The line on which each channel was given, or 0 for none yet. Line numbers start at 1, so 0
    // cannot be mistaken for a line.
    std::array<int, kChannelCount> lineOfChannel{};
    int lineNumber = 0;
    std::size_t start = 0;
    // Captures lineNumber by reference, so each error names the line being read when it fails.
    const auto fail = [&](const std::string& what) {
        return LimitsReading{std::nullopt,
                             fileName + ":" + std::to_string(lineNumber) + ": " + what};
    };
    if (text.starts_with(kByteOrderMark)) {
        start = kByteOrderMark.size();
    }
    while (start < text.size()) {
        // A last line without "\n" ends at the text's end. A text that ends in "\n" leaves start
        // equal to the size, so no empty extra line is read.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Everything from the first "#" is dropped, even one inside a field; without a "#", find
        // gives npos and the whole line stays.
        line = line.substr(0, line.find('#'));
        const std::vector<std::string_view> fields = Fields(line);
        if (fields.empty()) {
            continue;
        }
        // The key is checked before the field count, so a misspelt channel is reported as such,
        // whatever follows it.
        const auto channel = ChannelOfKey(fields[0]);
        if (!channel) {
            return fail("\"" + Shown(fields[0]) + "\" is not a channel; the channels are " +
                        KeyList());
        }
        if (fields.size() != 5) {
            return fail(std::string(fields.size() < 5 ? "too few" : "too many") +
                        " fields: a line holds the channel and four limits (low alarm, low "
                        "warning, high warning, high alarm; - for none)");
        }
        auto& seen = lineOfChannel[static_cast<std::size_t>(*channel)];
        if (seen != 0) {
            return fail(std::string(fields[0]) + " was given on line " + std::to_string(seen) +
                        " already");
        }
        seen = lineNumber;
        ChannelLimits& channelLimits = limits.Of(*channel);
        // Field kind + 1 is the column of LimitKind kind, because field 0 is the channel.
        for (std::size_t kind = 0; kind < 4; ++kind) {
            const std::string_view field = fields[kind + 1];
            if (field == "-") {
                continue;
            }
            const auto value = Number(field);
            if (!value) {
                return fail("the " + std::string(kKindNames[kind]) + " \"" + Shown(field) +
                            "\" is not a number (a decimal point, \"-\" for none)");
            }
            channelLimits.values[kind] = *value;
            // The text is kept as written, so messages show "1e1" rather than 10.
            channelLimits.texts[kind] = field;
        }
        // Each limit given is at least every one given before it.
        for (std::size_t higher = 1; higher < 4; ++higher) {
            for (std::size_t lower = 0; lower < higher; ++lower) {
                const auto& values = channelLimits.values;
                if (values[lower] && values[higher] && *values[higher] < *values[lower]) {
                    return fail("the " + std::string(kKindNames[higher]) + " " +
                                channelLimits.texts[higher] + " is below the " +
                                std::string(kKindNames[lower]) + " " + channelLimits.texts[lower] +
                                "; the limits go low alarm ≤ low warning ≤ high warning ≤ high "
                                "alarm");
                }
            }
        }
    }
    // This error has no line number, because no one line is wrong.
    if (limits.Empty()) {
        return {std::nullopt, fileName +
                                  ": holds no limits: no line gives a channel a limit "
                                  "(\"CHANNEL LOW-ALARM LOW-WARN HIGH-WARN HIGH-ALARM\", - for "
                                  "none)"};
    }
    return {limits, {}};
}

LimitsReading ReadLimitsFile(const std::string& path) {
    // Opened without waiting and read only when a regular file: a FIFO or a device named as the
    // limits file would otherwise stall the reader (the window's thread, at every start).
    ReadableFile file(path);
    if (!file.IsOpen()) {
        return {std::nullopt, path + " cannot be read: " + file.Error()};
    }
    const std::optional<FileStatus> status = file.Status();
    if (!status) {
        return {std::nullopt, path + " cannot be read: " + file.Error()};
    }
    // A folder and any other non-regular kind are refused here, before any read.
    if (status->kind != FileKind::Regular) {
        return {std::nullopt, path + " is not a limits file: it is " +
                                  (status->kind == FileKind::Folder
                                       ? "a folder"
                                       : "not a regular file (a FIFO, a device or a socket)")};
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (status->size > kMaxFileBytes) {
        return {std::nullopt, path + " is not a limits file: it is larger than 1 MiB"};
    }
    // Read up to one byte beyond the size it had, so that a file that grew says so too.
    std::string text(static_cast<std::size_t>(status->size) + 1, '\0');
    std::size_t got = 0;
    // ReadAt names its offset; the loop goes on until the buffer is full or a read returns 0 at
    // the file's end.
    while (got < text.size()) {
        const std::ptrdiff_t read =
            file.ReadAt(got, reinterpret_cast<std::uint8_t*>(text.data() + got), text.size() - got);
        if (read < 0) {
            return {std::nullopt, path + " cannot be read: " + LastSystemError()};
        }
        if (read == 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    // Only growth past 1 MiB is refused. A file that grew by less is parsed with at most one byte
    // beyond its earlier size.
    if (got > kMaxFileBytes) {
        return {std::nullopt, path + " is not a limits file: it is larger than 1 MiB"};
    }
    // Shrinks the buffer to what was read, which drops the spare byte and covers a file that
    // shrank.
    text.resize(got);
    return ParseLimits(text, path);
}

} // namespace tarvolin
