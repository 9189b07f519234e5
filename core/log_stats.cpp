#include "core/log_stats.h"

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
    if (other.lastCallSigns) {
        lastCallSigns = other.lastCallSigns;
    }
    return *this;
}

} // namespace tarvolin
