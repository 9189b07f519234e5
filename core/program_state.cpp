/*
 * Adds another set of log counts into this one, field by field, and returns it for chaining.
 */
#include "core/program_state.h"

namespace tarvolin {

LogStats& LogStats::operator+=(const LogStats& other) {
    framesListed += other.framesListed;
    stampFrames += other.stampFrames;
    wodFrames += other.wodFrames;
    recordsStored += other.recordsStored;
    recordsDropped += other.recordsDropped;
    return *this;
}

} // namespace tarvolin
