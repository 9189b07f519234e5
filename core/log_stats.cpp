/*
 * Sums the findings of several logs into one LogStats and turns its skipped-frame counts into a
 * message for the user.
 */
#include "core/log_stats.h"

#include "core/kiss_reader.h"

namespace tarvolin {

LogStats& LogStats::operator+=(const LogStats& other) {
    framesListed += other.framesListed;
    stampFrames += other.stampFrames;
    wodFrames += other.wodFrames;
    recordsStored += other.recordsStored;
    recordsDropped += other.recordsDropped;
    recordsMerged += other.recordsMerged;
    recordConflicts += other.recordConflicts;
    framesMerged += other.framesMerged;
    linesSkipped += other.linesSkipped;
    framesTooLong += other.framesTooLong;
    framesCutShort += other.framesCutShort;
    // An empty value from a later log leaves the earlier one in place, so the last call signs seen
    // across the load survive.
    if (other.lastCallSigns) {
        lastCallSigns = other.lastCallSigns;
    }
    return *this;
}

} // namespace tarvolin

namespace tarvolin {

std::string SkippedFramesText(const LogStats& stats) {
    const std::uint64_t skipped = stats.framesTooLong + stats.framesCutShort;
    if (skipped == 0) {
        return {};
    }
    std::string text =
        std::to_string(skipped) + (skipped == 1 ? " frame" : " frames") + " skipped: ";
    if (stats.framesTooLong > 0) {
        text += std::to_string(stats.framesTooLong) + " longer than " +
                std::to_string(kMaxKissFrameLength) + " bytes";
    }
    // The comma is added only when the too-long part came first. With framesTooLong 0 and
    // framesCutShort 2, the text is "2 frames skipped: 2 cut short at the log's end (...)".
    if (stats.framesCutShort > 0) {
        text += std::string(stats.framesTooLong > 0 ? ", " : "") +
                std::to_string(stats.framesCutShort) +
                " cut short at the log's end (no closing FEND; only the samples it holds whole "
                "are kept)";
    }
    return text;
}

} // namespace tarvolin
