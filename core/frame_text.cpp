#include "core/frame_text.h"

#include "core/hex_pairs.h"

#include <chrono>
#include <optional>

namespace tarvolin {
namespace {

constexpr std::string_view kTimeForm = "dddd-dd-dd dd:dd:dd|"; // d: a decimal digit

bool AllHex(std::string_view text) {
    for (const char c : text) {
        if (HexDigitValue(c) < 0) {
            return false;
        }
    }
    return true;
}

bool FitsTimeForm(std::string_view text) {
    for (std::size_t i = 0; i < text.size() && i < kTimeForm.size(); ++i) {
        const bool fits =
            kTimeForm[i] == 'd' ? text[i] >= '0' && text[i] <= '9' : text[i] == kTimeForm[i];
        if (!fits) {
            return false;
        }
    }
    return true;
}

int Number(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// Milliseconds since 1970 of "YYYY-MM-DD HH:MM:SS" (UTC); empty for a date that does not exist.
std::optional<std::int64_t> UtcMilliseconds(std::string_view text) {
    using namespace std::chrono;
    const year_month_day date{year{Number(text.substr(0, 4))},
                              month{static_cast<unsigned>(Number(text.substr(5, 2)))},
                              day{static_cast<unsigned>(Number(text.substr(8, 2)))}};
    const int hour = Number(text.substr(11, 2));
    const int minute = Number(text.substr(14, 2));
    const int second = Number(text.substr(17, 2));
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    const auto time = sys_days{date} + hours{hour} + minutes{minute} + seconds{second};
    return duration_cast<milliseconds>(time.time_since_epoch()).count();
}

std::string_view WithoutCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// "C0 00 41 C0", or a start of it when the line goes on beyond the text at hand.
bool FitsHexForm(std::string_view line, bool whole) {
    if (!line.starts_with("C0 ") || (whole && (line.size() % 3 != 2 || !line.ends_with("C0")))) {
        return false;
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        const bool fits = i % 3 == 2 ? line[i] == ' ' : HexDigitValue(line[i]) >= 0;
        if (!fits) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.starts_with(kUtf8ByteOrderMark)) {
        text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    return text;
}

LogFormat DetectLogFormat(std::string_view start) {
    start = WithoutByteOrderMark(start);
    // The first line that holds more than blanks.
    std::size_t at = 0;
    while (at < start.size()) {
        const std::size_t end = start.find('\n', at);
        std::string_view line = start.substr(at, end == std::string_view::npos ? end : end - at);
        const bool whole = end != std::string_view::npos;
        line = WithoutCarriageReturn(line);
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            if (!whole) {
                return LogFormat::Kiss;
            }
            at = end + 1;
            continue;
        }
        // The line's shape decides, not its date: a file whose first line holds an impossible
        // time is still a frame file, and that line is skipped and counted like any bad line.
        if (line.size() >= kTimeForm.size() && FitsTimeForm(line) &&
            AllHex(line.substr(kTimeForm.size())) && (!whole || line.size() > kTimeForm.size())) {
            return LogFormat::FrameFile;
        }
        if (FitsHexForm(line, whole)) {
            return LogFormat::HexFile;
        }
        return LogFormat::Kiss;
    }
    return LogFormat::Kiss;
}

bool DecodeFrameFileLine(std::string_view line, std::vector<std::uint8_t>& frame,
                         std::int64_t& receivedMs) {
    line = WithoutCarriageReturn(line);
    if (line.size() < kTimeForm.size() || !FitsTimeForm(line)) {
        return false;
    }
    const std::string_view hex = line.substr(kTimeForm.size());
    if (hex.empty() || hex.size() % 2 != 0) {
        return false;
    }
    frame.resize(hex.size() / 2 + 1);
    frame[0] = 0x00; // the command byte of a KISS port's frame
    if (!DecodeHexPairs(hex.data(), 2, hex.size() / 2, frame.data() + 1)) {
        return false;
    }
    const auto received = UtcMilliseconds(line);
    if (!received) {
        return false;
    }
    receivedMs = *received;
    return true;
}

bool DecodeHexFileLine(std::string_view line, std::vector<std::uint8_t>& content) {
    line = WithoutCarriageReturn(line);
    // "C0 ", a digit pair and a blank for each content byte, "C0".
    if (line.size() < 5 || line.size() % 3 != 2 || !line.starts_with("C0 ") ||
        !line.ends_with("C0")) {
        return false;
    }
    const std::size_t count = (line.size() - 5) / 3;
    content.resize(count);
    return DecodeHexPairs(line.data() + 3, 3, count, content.data());
}

} // namespace tarvolin
