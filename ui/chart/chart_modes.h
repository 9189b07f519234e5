#pragma once

namespace tarvolin {

// What the chart's horizontal axis runs along: the records one after another in time order (each
// labelled with its time of day), or the records' time itself, where a gap in the data is a gap
// on the axis.
enum class TimeAxis { RecordOrder, Time };

// How several chosen channels share the chart: one plot each, stacked on the common time axis;
// all on one plot (one value axis per unit); or the second channel against the first.
enum class ChannelArrangement { Stacked, Overlay, XY };

// Samples are a minute apart: further apart than this, no line joins two of them.
inline constexpr double kGapSeconds = 5 * 60;
inline constexpr double kSampleSeconds = 60;

} // namespace tarvolin
