#include "core/frame_handler.h"

#include "core/kiss_bytes.h"
#include "core/kiss_writer.h"
#include "core/wod_decoder.h"

#include <algorithm>
#include <cstring>

namespace tarvolin {
namespace {

// How many frames ahead the merge filter is asked to fetch a frame's place.
constexpr std::size_t kFramesFetchedAhead = 8;

} // namespace

void FrameHandler::operator()(std::span<const std::uint8_t> content) {
    if (!dataFrame_ && !receivedFrame_ && records_.NextFreeSlot() == nullptr) {
        Count(content);
    } else {
        Handle(content, {}, false);
    }
}

void FrameHandler::Count(std::span<const std::uint8_t> content) {
    // Reception times go nowhere now: no record is stored and no sink takes them.
    nextReceived_.reset();
    const std::optional<std::uint64_t> hash = scanned_.Hash();
    if (merge_ != nullptr && hash) {
        // Where a frame a few ahead will be looked for is fetched now. Stamps pass here too, and
        // a stretch between frames lies between each two, so every frame's turn comes.
        merge_->PrefetchPlace(scanned_.HashAhead(kFramesFetchedAhead * 2));
    }
    if (!content.empty() && content[0] == kStampCommand) {
        ++stats_.stampFrames;
        return;
    }
    if (merge_ != nullptr) {
        merge_->Prefetch(content, hash);
    }
    // The head is read while the merge filter's memory of such frames is fetched. Unescaping
    // never lengthens a frame.
    FrameHead head{content.data(), content.size()};
    bool decoded = content.size() > kDecodeThreshold;
    if (decoded &&
        (scanned_.Known() ? scanned_.Escaped()
                          : std::memchr(content.data(), kFesc, content.size()) != nullptr)) {
        UnescapeFrameHead(content, buffer_);
        head = {buffer_.bytes.data() + 1, buffer_.length};
        decoded = head.length > kDecodeThreshold;
    }
    WodSamples samples;
    const bool wholeOrbitData = decoded && ReadWodSamples(head, samples);
    const bool duplicate = merge_ != nullptr && !merge_->KeepFrame(content, place_);
    if (duplicate) {
        ++stats_.framesMerged;
    } else {
        List(content);
    }
    if (!decoded) {
        return;
    }
    WodDecodeResult result;
    if (wholeOrbitData) {
        const auto count = static_cast<std::uint32_t>(samples.count);
        if (duplicate) {
            // Its twin's samples were stored, merged or dropped already.
            result.recordsMerged = count;
        } else if (merge_ != nullptr && count > 0 &&
                   merge_->MayHoldTimesIn(samples.firstTime,
                                          samples.firstTime +
                                              kWodSecondsBetweenSamples * (samples.count - 1))) {
            // The table may hold some of its samples, which only their values tell.
            UnescapeFrame(content, buffer_);
            AddDecoded(DecodeWodFrame(buffer_, records_, std::nullopt, merge_),
                       {buffer_.bytes.data() + 1, buffer_.length});
            return;
        } else {
            result.recordsDropped = count;
        }
        result.wholeOrbitData = true;
    }
    AddDecoded(result, head);
}

bool FrameHandler::KeepFrame(std::span<const std::uint8_t> content) {
    if (const std::optional<std::uint64_t> hash = scanned_.Hash()) {
        merge_->Prefetch(content, hash);
    }
    return merge_->KeepFrame(content, place_);
}

void FrameHandler::List(std::span<const std::uint8_t> content) {
    if (frameLines_ != nullptr) {
        frameLines_->Append(content);
    }
    if (listedFrame_) {
        listedFrame_(content);
    }
    ++stats_.framesListed;
}

void FrameHandler::AddDecoded(const WodDecodeResult& result, const FrameHead& frame) {
    std::copy_n(frame.first + 1, lastAddress_.size(), lastAddress_.begin()); // positions 2..14
    addressUnread_ = true;
    stats_.wodFrames += result.wholeOrbitData ? 1 : 0;
    stats_.recordsStored += result.recordsStored;
    stats_.recordsDropped += result.recordsDropped;
    stats_.recordsMerged += result.recordsMerged;
}

void FrameHandler::HandleCutShortFrame(std::span<const std::uint8_t> content) {
    ++stats_.framesCutShort;
    const std::optional<std::int64_t> received = nextReceived_;
    nextReceived_.reset();
    if (content.empty() || content[0] == kStampCommand) {
        return;
    }
    UnescapeFrame(content, buffer_);
    if (buffer_.length > kDecodeThreshold) {
        const std::uint64_t conflictsBefore = merge_ != nullptr ? merge_->Conflicts() : 0;
        const WodDecodeResult result = DecodeWodFrame(buffer_, records_, received, merge_);
        stats_.recordConflicts += merge_ != nullptr ? merge_->Conflicts() - conflictsBefore : 0;
        AddDecoded(result, {buffer_.bytes.data() + 1, buffer_.length});
    }
}

void FrameHandler::HandleUnescaped(std::span<const std::uint8_t> frame) {
    if (frameLines_ != nullptr || merge_ != nullptr || listedFrame_ || dataFrame_) {
        escaped_.clear();
        AppendEscapedContent(escaped_, frame);
        Handle(escaped_, frame, true);
    } else {
        Handle({}, frame, true);
    }
}

void FrameHandler::Handle(std::span<const std::uint8_t> content,
                          std::span<const std::uint8_t> unescaped, bool cameUnescaped) {
    // A stamp frame still passes through the buffer, as every frame does; it is only not listed
    // and never decoded. Escaping leaves the command byte as it is.
    const std::span<const std::uint8_t> either = cameUnescaped ? unescaped : content;
    const bool stamp = !either.empty() && either[0] == kStampCommand;
    bool duplicate = false;
    if (stamp) {
        ++stats_.stampFrames;
    } else if (merge_ != nullptr && !KeepFrame(content)) {
        ++stats_.framesMerged;
        duplicate = true;
    } else {
        List(content);
    }
    if (cameUnescaped) {
        std::copy_n(unescaped.begin(), std::min(unescaped.size(), kFrameBufferSize),
                    buffer_.bytes.begin() + 1);
        buffer_.length = unescaped.size();
    } else if (!dataFrame_ &&
               (duplicate || (merge_ == nullptr && records_.NextFreeSlot() == nullptr))) {
        // Its samples are only counted: no record and no sink reads beyond the head.
        UnescapeFrameHead(content, buffer_);
    } else {
        UnescapeFrame(content, buffer_);
    }
    if (stamp) {
        nextReceived_.reset();
        if (buffer_.length == 9) {
            std::uint64_t ms = 0;
            for (std::size_t position = 2; position <= 9; ++position) {
                ms = ms << 8 | buffer_[position];
            }
            if (ms <= static_cast<std::uint64_t>(kLatestReceptionMs)) {
                nextReceived_ = static_cast<std::int64_t>(ms);
            }
        }
        return;
    }
    const std::optional<std::int64_t> received = nextReceived_;
    nextReceived_.reset();
    if (receivedFrame_ && received && !duplicate && !either.empty()) {
        if (cameUnescaped) {
            receivedFrame_(unescaped.subspan(1), *received);
        } else {
            const std::vector<std::uint8_t> frame = UnescapedContent(content);
            receivedFrame_(std::span(frame).subspan(1), *received);
        }
    }
    if (dataFrame_) {
        dataFrame_(content, buffer_, received);
    }
    if (buffer_.length > kDecodeThreshold) {
        const std::uint64_t conflictsBefore = merge_ != nullptr ? merge_->Conflicts() : 0;
        // A repeated frame gives the records of its twin again: counted, never decoded.
        const WodDecodeResult result = duplicate
                                           ? CountDuplicateWodFrame(buffer_)
                                           : DecodeWodFrame(buffer_, records_, received, merge_);
        stats_.recordConflicts += merge_ != nullptr ? merge_->Conflicts() - conflictsBefore : 0;
        AddDecoded(result, {buffer_.bytes.data() + 1, buffer_.length});
    }
}

} // namespace tarvolin
