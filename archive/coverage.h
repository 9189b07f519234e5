#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvolin {

// Which minutes of a range hold a sample, so that a team sees the minutes no station has sent.
class Coverage {
  public:
    // The range [from, to] in mission seconds.
    Coverage(std::int32_t from, std::int32_t to);

    void Add(std::int32_t sampleTime);

    // A line per UTC day of the range: "2018-03-10: 412 of 1440 minutes with a sample; gaps over
    // 10 minutes: 00:00-06:52 (412 min), ..." (a day cut by the range counts its minutes in it;
    // a gap runs from its first empty minute to the start of the next minute with a sample).
    std::vector<std::string> DayLines() const;

  private:
    std::int64_t firstMinute_;
    std::int64_t lastMinute_;
    std::vector<bool> minutes_;
};

inline constexpr int kCoverageGapMinutes = 10;

} // namespace tarvolin
