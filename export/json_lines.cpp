/*
 * Forms one JSON object per record by appending text directly, and uses the JSON library only to
 * quote strings. Callers quote the log path once with JsonString and pass it to AppendJsonLine for
 * each record; JsonLine does both for a single record.
 */
#include "export/json_lines.h"

#include "core/time_text.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

namespace tarvolin {
std::string JsonString(std::string_view text) {
    // An indent of -1 gives one line; with the replace handler, dump substitutes bad bytes instead
    // of throwing.
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AppendJsonLine(std::string& out, const TlmRecord& record, std::int32_t recordNumber,
                    std::string_view logJson, const RecordLevels* levels) {
    // Formed by hand: the library took three quarters of a --jsonl run for 50,000 records.
    // to_chars gives the shortest text that reads back as the same double, which is what a
    // JSON number at full precision needs.
    char number[32];
    // 32 characters hold the shortest form of any double or any 64-bit integer; to_chars returns
    // the end of what it wrote, which append uses as the end of the text.
    const auto append = [&](auto value) {
        out.append(number, std::to_chars(number, number + sizeof number, value).ptr);
    };
    out.append("{\"record\":");
    append(recordNumber);
    out.append(",\"time\":\"").append(IsoMissionTime(record.time)).append("\"");
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const auto& value = record.values[static_cast<std::size_t>(channel)];
        out.append(",\"").append(kChannelKeys[static_cast<std::size_t>(channel)]).append("\":");
        // A missing value writes null but keeps its key, so every line has all channel keys.
        if (!value) {
            out.append("null");
        } else if (channel == kSequenceChannel || channel == kModeChannel) {
            // Sequence and mode go through int64, so 560.7 would appear as 560.
            append(static_cast<std::int64_t>(*value));
        } else {
            append(*value);
        }
    }
    out.append(",\"received\":");
    if (record.receivedMs) {
        out.append("\"").append(IsoUtcMilliseconds(*record.receivedMs)).append("\"");
    } else {
        out.append("null");
    }
    out.append(",\"log\":").append(logJson);
    if (levels != nullptr) {
        // The limits object opens with the first channel that has a level and closes only if
        // opened, so a record without levels has no limits key at all.
        bool any = false;
        for (int channel = 0; channel < kChannelCount; ++channel) {
            const auto c = static_cast<std::size_t>(channel);
            const std::string_view level = LimitLevelKey((*levels)[c]);
            // Channels whose LimitLevelKey is empty are left out of the object.
            if (level.empty()) {
                continue;
            }
            out.append(any ? ",\"" : ",\"limits\":{\"").append(kChannelKeys[c]);
            out.append("\":\"").append(level).append("\"");
            any = true;
        }
        if (any) {
            out.append("}");
        }
    }
    out.append("}");
}

std::string JsonLine(const TlmRecord& record, std::int32_t recordNumber, std::string_view logPath) {
    std::string line;
    // The path is quoted anew on each call; for many records AppendJsonLine with one JsonString
    // saves that work.
    AppendJsonLine(line, record, recordNumber, JsonString(logPath));
    return line;
}

} // namespace tarvolin
