#include "export/json_lines.h"

#include "core/mission_time.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace tarvolin {
namespace {

constexpr std::array<const char*, kChannelCount> kKeys{"sequence",
                                                       "mode",
                                                       "battery_voltage_v",
                                                       "battery_current_ma",
                                                       "fipex_3v3_current_ma",
                                                       "fipex_5v_current_ma",
                                                       "comm_temp_c",
                                                       "eps_temp_c",
                                                       "battery_temp_c"};

std::string IsoMissionTime(std::int32_t seconds) {
    const auto date = MissionTimeToDate(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", date->year, date->month,
                  date->day, date->hour, date->minute, date->second);
    return text;
}

} // namespace

std::string IsoUtcMilliseconds(std::int64_t unixMilliseconds) {
    using namespace std::chrono;
    const sys_time<milliseconds> time{milliseconds{unixMilliseconds}};
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long long>(clock.hours().count()),
                  static_cast<long long>(clock.minutes().count()),
                  static_cast<long long>(clock.seconds().count()),
                  static_cast<long long>(clock.subseconds().count()));
    return text;
}

std::string JsonString(std::string_view text) {
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AppendJsonLine(std::string& out, const TlmRecord& record, std::int32_t recordNumber,
                    std::string_view logJson) {
    // Formed by hand: the library took three quarters of a --jsonl run for 50,000 records.
    // to_chars gives the shortest text that reads back as the same double, which is what a
    // JSON number at full precision needs.
    char number[32];
    const auto append = [&](auto value) {
        out.append(number, std::to_chars(number, number + sizeof number, value).ptr);
    };
    out.append("{\"record\":");
    append(recordNumber);
    out.append(",\"time\":\"").append(IsoMissionTime(record.time)).append("\"");
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const auto& value = record.values[static_cast<std::size_t>(channel)];
        out.append(",\"").append(kKeys[static_cast<std::size_t>(channel)]).append("\":");
        if (!value) {
            out.append("null");
        } else if (channel == kSequenceChannel || channel == kModeChannel) {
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
    out.append(",\"log\":").append(logJson).append("}");
}

std::string JsonLine(const TlmRecord& record, std::int32_t recordNumber, std::string_view logPath) {
    std::string line;
    AppendJsonLine(line, record, recordNumber, JsonString(logPath));
    return line;
}

} // namespace tarvolin
