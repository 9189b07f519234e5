#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tarvolin::bench {

// Prints the usual table, then one line per figure that compares it with its floor measured in
// the same run, or with its target.
class ComparisonReporter : public benchmark::ConsoleReporter {
  public:
    struct Comparison {
        std::string figure, floor; // benchmark names; an empty floor compares with the target
        std::string counter;       // "bytes_per_second", "items_per_second" or "" for time
        double target;             // MB/s for rates, milliseconds for times
    };

    explicit ComparisonReporter(std::vector<Comparison> comparisons)
        : comparisons_(std::move(comparisons)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions, the median stands for the figure.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
                continue;
            }
            Result& result = results_[run.run_name.str()];
            result.milliseconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            for (const auto& [name, counter] : run.counters) {
                result.counters[name] = counter.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-44s %14s %14s %8s %14s\n", "figure", "value", "floor", "ratio", "target");
        for (const Comparison& c : comparisons_) {
            const auto figure = results_.find(c.figure);
            if (figure == results_.end()) {
                continue;
            }
            const bool rate = !c.counter.empty();
            const double value =
                rate ? figure->second.counters[c.counter] / 1e6 : figure->second.milliseconds;
            const char* unit = rate ? "MB/s" : "ms";
            std::printf("%-44s %9.3f %-4s ", c.figure.c_str(), value, unit);
            const auto floor = results_.find(c.floor);
            if (floor != results_.end()) {
                const double floorValue =
                    rate ? floor->second.counters[c.counter] / 1e6 : floor->second.milliseconds;
                std::printf("%9.3f %-4s %8.2f ", floorValue, unit,
                            rate ? floorValue / value : value / floorValue);
            } else {
                std::printf("%14s %8s ", "-", "-");
            }
            // A figure without a target of its own is read against its floor alone.
            if (c.target > 0) {
                std::printf("%9.1f %-4s %s\n", c.target, unit,
                            (rate ? value >= c.target : value <= c.target) ? "met" : "MISSED");
            } else {
                std::printf("%14s\n", "-");
            }
        }
    }

  private:
    struct Result {
        double milliseconds = 0;
        std::map<std::string, double> counters;
    };
    std::vector<Comparison> comparisons_;
    std::map<std::string, Result> results_;
};

} // namespace tarvolin::bench
