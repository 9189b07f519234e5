#pragma once

#include "core/record_table.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarvolin {

// Merging the logs of several stations: a record whose time and nine values equal a record
// already in the table is not stored again, and a frame whose bytes (the KISS command byte
// aside, which only names the receiving port) equal an earlier frame's is listed once. Records
// that share a time with different values are kept and counted as conflicts. One filter serves
// one load: it knows the records and frames of that load only.
//
// What it knows of records grows only with the table (at most kMaxRecords). Frames are never
// dropped from the table's side, so a filter may be given a frame memory: it then knows only
// the last frameMemory distinct frames, and a frame repeated after that many others is listed
// again. A live session, which may run for days, is bounded so; a load of logs is not.
class MergeFilter {
  public:
    static constexpr std::size_t kRememberAllFrames = SIZE_MAX;

    explicit MergeFilter(std::size_t frameMemory = kRememberAllFrames)
        : frameMemory_(frameMemory == 0 ? 1 : frameMemory) {}

    // Whether the record about to go into slot `slot` is new; records before it are in table.
    bool KeepRecord(const TlmRecord& record, std::int32_t slot, const RecordTable& table);
    // Whether a frame with this (still escaped) content has not been listed before (among the
    // frames remembered). Frames are told apart by a 64-bit hash and their length, so a frame
    // list need not be kept twice.
    bool KeepFrame(std::span<const std::uint8_t> content);

    std::uint64_t RecordsDropped() const { return recordsDropped_; }
    std::uint64_t FramesDropped() const { return framesDropped_; }
    std::uint64_t Conflicts() const { return conflicts_; }
    std::size_t FramesRemembered() const { return frames_.size(); }

  private:
    struct FrameKey {
        std::uint64_t hash;
        std::size_t length;
        bool operator==(const FrameKey&) const = default;
    };
    struct FrameKeyHash {
        std::size_t operator()(const FrameKey& key) const noexcept {
            return static_cast<std::size_t>(key.hash);
        }
    };

    std::unordered_multimap<std::uint64_t, std::int32_t> slotsByHash_;
    std::unordered_map<std::int32_t, std::int32_t> slotByTime_;
    std::size_t frameMemory_;
    std::unordered_set<FrameKey, FrameKeyHash> frames_;
    // With a frame memory: the frames remembered, in the order they came, as a ring whose oldest
    // entry is at oldestFrame_ once it is full.
    std::vector<FrameKey> frameOrder_;
    std::size_t oldestFrame_ = 0;
    std::uint64_t recordsDropped_ = 0;
    std::uint64_t framesDropped_ = 0;
    std::uint64_t conflicts_ = 0;
};

} // namespace tarvolin
