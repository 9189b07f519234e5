#pragma once

#include "core/frame_buffer.h"
#include "core/frame_line_list.h"
#include "core/log_stats.h"
#include "core/merge_filter.h"
#include "core/piece_scan.h"
#include "core/record_table.h"
#include "core/wod_decoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace tarvolin {

// Longer frames (unescaped) are handed to the whole-orbit-data decoder.
inline constexpr std::size_t kDecodeThreshold = 200;

// What becomes of each frame of a log: a stamp frame (command byte 0x09) is only counted; every
// other frame is listed (when a list is given), unescaped into the frame buffer and, when longer
// than 200 bytes, decoded into the record table.
//
// A stamp frame (command 0x09 and 8 bytes of milliseconds since 1970 UTC, big-endian) gives the
// reception time of the next frame; one of another length, or with a time past the year 9999,
// leaves it unknown.
class FrameHandler {
  public:
    FrameHandler(FrameBuffer& buffer, FrameLineList* frameLines, RecordTable& records,
                 MergeFilter* merge = nullptr)
        : buffer_(buffer), frameLines_(frameLines), records_(records), merge_(merge) {}

    void operator()(std::span<const std::uint8_t> content);
    // The same for a frame of the log opened last, whose content starts at offset in it: a
    // merge filter then reads it back from there instead of keeping a copy. What a scan of its
    // piece found spares looking at it again.
    void FrameAt(std::uint64_t offset, std::span<const std::uint8_t> content,
                 ScannedFrame scanned = {}) {
        if (logNumber_) {
            place_ = MergeFilter::FramePlace{*logNumber_, offset};
        }
        scanned_ = scanned;
        (*this)(content);
        place_.reset();
        scanned_ = {};
    }
    // The hash with which a scan of a piece should hash its frames, or none when no frame's hash
    // is needed.
    PieceScan::Hash FrameHash() const { return merge_ != nullptr ? merge_->Hash() : nullptr; }
    // The log whose frames come next, kept open by a merge filter while it lives.
    void LogOpened(const std::shared_ptr<ReadableFile>& file) {
        logNumber_ = merge_ != nullptr ? merge_->AddLog(file) : std::nullopt;
    }
    // The same for a frame that came unescaped (from a text log): it is escaped only when a list,
    // a merge filter or a sink needs its content as a KISS log would hold it.
    void HandleUnescaped(std::span<const std::uint8_t> frame);
    // The reception time of the next frame, for sources that carry it beside the frame.
    void SetNextReceptionTime(std::optional<std::int64_t> receivedMs) {
        nextReceived_ = receivedMs;
    }
    void CountSkippedLine() { ++stats_.linesSkipped; }
    void CountFramesTooLong(std::uint64_t count) { stats_.framesTooLong += count; }
    // A log's last frame, cut short (its closing FEND missing, as a write cut short leaves it):
    // not listed, not remembered for merging and handed to no sink, as a live session drops
    // it; only the samples that lie wholly in its bytes go into the table.
    void HandleCutShortFrame(std::span<const std::uint8_t> content);
    // Receives every data frame whose reception time is known (duplicates left out when
    // merging): its unescaped bytes without the KISS command byte, and the time.
    using ReceivedFrameSink =
        std::function<void(std::span<const std::uint8_t> frame, std::int64_t receivedMs)>;
    void SetReceivedFrameSink(ReceivedFrameSink sink) { receivedFrame_ = std::move(sink); }
    // Receives every data frame as it is read, whatever the record table holds and duplicates
    // too: its escaped content, the frame buffer holding its unescaped bytes, and its reception
    // time when known. An archive sees every sample through it, beyond the table's limit.
    using DataFrameSink =
        std::function<void(std::span<const std::uint8_t> content, const FrameBuffer& unescaped,
                           std::optional<std::int64_t> receivedMs)>;
    void SetDataFrameSink(DataFrameSink sink) { dataFrame_ = std::move(sink); }
    // Receives every frame as it is listed (the content, still escaped), beside the frame list
    // or instead of it: a HEX file written while the logs are read.
    using ListedFrameSink = std::function<void(std::span<const std::uint8_t> content)>;
    void SetListedFrameSink(ListedFrameSink sink) { listedFrame_ = std::move(sink); }
    const LogStats& Stats() const {
        if (addressUnread_) {
            stats_.lastCallSigns = CallSignsOf(lastAddress_);
            addressUnread_ = false;
        }
        return stats_;
    }

  private:
    // unescaped: the frame's unescaped bytes when it came so (content then holds its escaped
    // form only when something needs it), else empty.
    void Handle(std::span<const std::uint8_t> content, std::span<const std::uint8_t> unescaped,
                bool cameUnescaped);
    // Once the table is full and nothing needs a frame's samples or reception time: the frame is
    // listed and its samples counted, read where it stands when it holds no escape.
    void Count(std::span<const std::uint8_t> content);
    void List(std::span<const std::uint8_t> content);
    // Whether the merge filter keeps the frame, told its hash when a scan found it.
    bool KeepFrame(std::span<const std::uint8_t> content);
    void AddDecoded(const WodDecodeResult& result, const FrameHead& frame);

    FrameBuffer& buffer_;
    FrameLineList* frameLines_;
    RecordTable& records_;
    MergeFilter* merge_;
    std::optional<std::int64_t> nextReceived_;
    ReceivedFrameSink receivedFrame_;
    DataFrameSink dataFrame_;
    ListedFrameSink listedFrame_;
    // Spelled into stats_ only when asked: most frames' call signs are never read.
    mutable LogStats stats_;
    std::optional<std::uint32_t> logNumber_;
    std::optional<MergeFilter::FramePlace> place_;
    ScannedFrame scanned_;
    AddressBytes lastAddress_{};
    mutable bool addressUnread_ = false;
    std::vector<std::uint8_t> escaped_; // kept from frame to frame
};

// The latest reception time a stamp may carry: 9999-12-31 23:59:59.999 UTC.
inline constexpr std::int64_t kLatestReceptionMs = 253402300799999;

} // namespace tarvolin
