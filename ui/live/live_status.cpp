/*
 * Turns the link state and the live counters into the short texts of the status fields.
 * LinkStateText puts each LinkState into a few words. LiveStatusFieldTexts builds one text per
 * field from LiveCounts, leaves a field's text empty when there is nothing to show, and joins the
 * problems with "; ".
 */
#include "ui/live/live_status.h"

#include "core/live_decoder.h"
#include "core/time_text.h"
#include "live/kiss_link.h"

namespace tarvolin {
namespace {

// Only a count of exactly 1 takes the singular: 0 records, 1 record, 2 records.
std::string Count(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string LinkStateText(const LinkStatus& status) {
    switch (status.state) {
    case LinkState::Idle:
        return "not connected";
    case LinkState::Connecting:
        return "connecting";
    case LinkState::Connected:
        return "connected";
    case LinkState::Retrying:
        // For example, reason "connection refused" with 4 seconds gives "connection refused;
        // retrying in 4 s".
        return status.reason + "; retrying in " + std::to_string(status.retryInSeconds) + " s";
    case LinkState::Ended:
        return status.reason.empty() ? "disconnected" : status.reason;
    }
    // Reached only for a state that none of the cases names.
    return {};
}

LiveStatusTexts LiveStatusFieldTexts(const std::string& linkState, const LiveCounts& counts,
                                     const std::string& forwarding) {
    LiveStatusTexts texts;
    texts.link = linkState;
    texts.counts = Count(static_cast<std::uint64_t>(counts.records), "record", "records") + ", " +
                   Count(counts.frames, "frame", "frames");
    // 0 means no frame has arrived, so the field stays hidden.
    if (counts.lastFrameMs > 0) {
        texts.lastFrame = "last frame " + UtcTimeOfDayText(counts.lastFrameMs) + " UTC";
    }
    const auto addProblem = [&texts](const std::string& problem) {
        // For example, 2 dropped records and 5 stray bytes give "2 records dropped (table full); 5
        // bytes outside KISS frames (is the peer speaking KISS?)".
        texts.problems += (texts.problems.empty() ? "" : "; ") + problem;
    };
    if (counts.recordsDropped > 0) {
        addProblem(Count(counts.recordsDropped, "record", "records") + " dropped (table full)");
    }
    if (counts.strayBytes > 0) {
        addProblem(Count(counts.strayBytes, "byte", "bytes") +
                   " outside KISS frames (is the peer speaking KISS?)");
    }
    if (counts.oversizedFrames > 0) {
        addProblem(Count(counts.oversizedFrames, "frame", "frames") + " longer than " +
                   std::to_string(LiveDecoder::kMaxFrameLength) + " bytes skipped");
    }
    if (counts.newerRecords > 0) {
        texts.newer = Count(static_cast<std::uint64_t>(counts.newerRecords), "newer record",
                            "newer records") +
                      " below (End shows them)";
    }
    texts.forwarding = forwarding;
    if (counts.framesToForward > 0) {
        // The count of pending frames comes first, followed by the forwarding text when there is
        // one; with no frames pending, the forwarding text is used as it is.
        texts.forwarding = Count(counts.framesToForward, "frame", "frames") + " to forward" +
                           (forwarding.empty() ? "" : "; " + forwarding);
    }
    return texts;
}

} // namespace tarvolin
