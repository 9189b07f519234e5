#pragma once

#include <cstdint>
#include <string>

namespace tarvolin {

struct LinkStatus;

// What a live session has brought so far, for the status fields.
struct LiveCounts {
    std::uint64_t frames = 0;         // data frames received
    std::int32_t records = 0;         // in the table
    std::int64_t lastFrameMs = 0;     // when the last frame arrived (ms since 1970 UTC); 0: none
    std::uint64_t recordsDropped = 0; // not stored: the table was full
    std::uint64_t strayBytes = 0;     // outside KISS frames
    std::uint64_t oversizedFrames = 0;
    std::int32_t newerRecords = 0;     // after the one on view, while the view does not follow
    std::uint64_t framesToForward = 0; // received, not yet forwarded
};

// The texts of the live status fields; an empty text hides its field.
struct LiveStatusTexts {
    std::string link;       // "connected", "connection refused (…); retrying in 4 s"
    std::string counts;     // "116 records, 4 frames"
    std::string lastFrame;  // "last frame 06:24:24 UTC"
    std::string problems;   // what went wrong with the peer's bytes, and records dropped
    std::string newer;      // "82 newer records below (End shows them)"
    std::string forwarding; // what forwarding has done, while it is on
};

// The state of the link in a few words, the peer left out (the menu bar names it): "connected",
// "connection refused (…); retrying in 4 s".
std::string LinkStateText(const LinkStatus& status);

LiveStatusTexts LiveStatusFieldTexts(const std::string& linkState, const LiveCounts& counts,
                                     const std::string& forwarding);

} // namespace tarvolin
