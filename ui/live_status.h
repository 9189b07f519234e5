#pragma once

#include <cstdint>
#include <string>

namespace tarvolin {

struct LinkStatus;

// What a live session has brought so far, for the status line.
struct LiveCounts {
    std::uint64_t frames = 0;         // data frames received
    std::int32_t records = 0;         // in the table
    std::int64_t lastFrameMs = 0;     // when the last frame arrived (ms since 1970 UTC); 0: none
    std::uint64_t recordsDropped = 0; // not stored: the table was full
    std::uint64_t strayBytes = 0;     // outside KISS frames
    std::uint64_t oversizedFrames = 0;
    std::int32_t newerRecords = 0; // after the one on view, while the view does not follow
};

// The state of the link in a few words, the peer left out (the menu bar names it): "connected",
// "connection refused (…); retrying in 4 s".
std::string LinkStateText(const LinkStatus& status);

// "348 records, 12 frames, last 06:24:24 UTC — connected", followed by what went wrong with the
// peer's bytes and by the records the view has not followed to.
std::string LiveStatusText(const std::string& linkState, const LiveCounts& counts);

} // namespace tarvolin
