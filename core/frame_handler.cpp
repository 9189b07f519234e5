#include "core/frame_handler.h"

#include "core/kiss_bytes.h"
#include "core/wod_decoder.h"

namespace tarvolin {

void FrameHandler::operator()(std::span<const std::uint8_t> content) {
    // A stamp frame still passes through the buffer, as every frame does; it is only not listed
    // and never decoded.
    const bool stamp = !content.empty() && content[0] == kStampCommand;
    if (stamp) {
        ++stats_.stampFrames;
    } else {
        if (frameLines_ != nullptr) {
            frameLines_->Append(content);
        }
        ++stats_.framesListed;
    }
    UnescapeFrame(content, buffer_);
    if (!stamp && buffer_.length > kDecodeThreshold) {
        const WodDecodeResult result = DecodeWodFrame(buffer_, records_);
        stats_.lastCallSigns = result.callSigns;
        stats_.wodFrames += result.wholeOrbitData ? 1 : 0;
        stats_.recordsStored += result.recordsStored;
        stats_.recordsDropped += result.recordsDropped;
    }
}

LogStats& LogStats::operator+=(const LogStats& other) {
    framesListed += other.framesListed;
    stampFrames += other.stampFrames;
    wodFrames += other.wodFrames;
    recordsStored += other.recordsStored;
    recordsDropped += other.recordsDropped;
    if (other.lastCallSigns) {
        lastCallSigns = other.lastCallSigns;
    }
    return *this;
}

} // namespace tarvolin
