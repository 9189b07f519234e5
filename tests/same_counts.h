#pragma once

#include "core/log_stats.h"

#include <gtest/gtest.h>

namespace tarvolin::testing {

// Expects two readings of the same frames to have counted alike.
inline void ExpectSameCounts(const LogStats& a, const LogStats& b) {
    EXPECT_EQ(a.framesListed, b.framesListed);
    EXPECT_EQ(a.framesMerged, b.framesMerged);
    EXPECT_EQ(a.stampFrames, b.stampFrames);
    EXPECT_EQ(a.wodFrames, b.wodFrames);
    EXPECT_EQ(a.recordsStored, b.recordsStored);
    EXPECT_EQ(a.recordsDropped, b.recordsDropped);
    EXPECT_EQ(a.recordsMerged, b.recordsMerged);
    EXPECT_EQ(a.recordConflicts, b.recordConflicts);
    EXPECT_EQ(a.lastCallSigns, b.lastCallSigns);
}

} // namespace tarvolin::testing
