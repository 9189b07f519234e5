#pragma once

#include <array>
#include <string_view>

namespace tarvolin {

inline constexpr int kChannelCount = 9;

struct Channel {
    int index;
    std::string_view name;
    std::string_view unit;
};

// The nine housekeeping channels; the index is the index into TlmRecord::values.
inline constexpr std::array<Channel, kChannelCount> kChannelTable{{
    {0, "Sequence", ""},
    {1, "Mode", ""},
    {2, "Battery Voltage", "V"},
    {3, "Battery Curr", "mA"},
    {4, "3V3 FIPEX Curr", "mA"},
    {5, "5V FIPEX Curr", "mA"},
    {6, "COMM Temp", "C"},
    {7, "EPS Temp", "C"},
    {8, "Battery Temp", "C"},
}};

// The channels' names in machine-readable outputs and inputs (JSON Lines, limits files), with
// the unit of their values.
inline constexpr std::array<std::string_view, kChannelCount> kChannelKeys{"sequence",
                                                                          "mode",
                                                                          "battery_voltage_v",
                                                                          "battery_current_ma",
                                                                          "fipex_3v3_current_ma",
                                                                          "fipex_5v_current_ma",
                                                                          "comm_temp_c",
                                                                          "eps_temp_c",
                                                                          "battery_temp_c"};

inline constexpr int kSequenceChannel = 0;
inline constexpr int kModeChannel = 1;
inline constexpr int kBatteryCurrentChannel = 3;

} // namespace tarvolin
