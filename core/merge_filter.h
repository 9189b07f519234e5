#pragma once

#include "core/record_table.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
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
    // The hash that picks a frame's place among those remembered; frames are compared byte for
    // byte, so two frames of the same hash and length stay apart. Replaceable for tests.
    using FrameHash = std::uint64_t (*)(std::span<const std::uint8_t> bytes);
    static std::uint64_t DefaultFrameHash(std::span<const std::uint8_t> bytes);

    explicit MergeFilter(std::size_t frameMemory = kRememberAllFrames,
                         FrameHash frameHash = &DefaultFrameHash);
    MergeFilter(MergeFilter&&) noexcept;
    MergeFilter& operator=(MergeFilter&&) noexcept;
    ~MergeFilter();

    // Whether the record about to go into slot `slot` is new; records before it are in table.
    bool KeepRecord(const TlmRecord& record, std::int32_t slot, const RecordTable& table);
    // Whether the table holds a record of this time and these values (a sample that finds the
    // table full is merged, not dropped, when the table has it already).
    bool HoldsRecord(const TlmRecord& record, const RecordTable& table) const;
    // False when the table surely holds no record of this time (a quick test before the above).
    bool MayHoldTimesIn(std::int32_t earliest, std::int32_t latest) const {
        return earliest <= latestTime_ && latest >= earliestTime_;
    }
    bool MayHoldTime(std::int32_t time) const {
        const std::size_t bit = TimeBit(time);
        return (timeBits_[bit / 64] >> (bit % 64) & 1) != 0;
    }
    // Whether a frame with this (still escaped) content has not been listed before (among the
    // frames remembered).
    bool KeepFrame(std::span<const std::uint8_t> content);

    std::uint64_t RecordsDropped() const { return recordsDropped_; }
    std::uint64_t FramesDropped() const { return framesDropped_; }
    std::uint64_t Conflicts() const { return conflicts_; }
    std::size_t FramesRemembered() const { return frameCount_; }

  private:
    // A remembered frame: its hash and where its bytes are kept (never null once in use).
    struct FrameEntry {
        std::uint64_t hash = 0;
        const std::uint8_t* bytes = nullptr;
        std::size_t length = 0;
    };

    static std::size_t TimeBit(std::int32_t time) {
        return static_cast<std::size_t>(
            (static_cast<std::uint32_t>(time) * 0x9E3779B97F4A7C15ull) >> (64 - kTimeBitsLog2));
    }
    const std::uint8_t* KeepBytes(std::span<const std::uint8_t> bytes);
    bool RepeatsExpectedFrame(std::span<const std::uint8_t> bytes);
    void InsertEntry(const FrameEntry& entry);
    void EraseEntry(const FrameEntry& entry);
    void GrowFrameSlots();

    std::unordered_multimap<std::uint64_t, std::int32_t> slotsByHash_;
    std::unordered_map<std::int32_t, std::int32_t> slotByTime_;
    // One bit for each time of slotByTime_ (and others that share its bit), so that most new
    // samples need no look-up: 2^22 bits for at most 50,000 times.
    static constexpr int kTimeBitsLog2 = 22;
    std::vector<std::uint64_t> timeBits_ =
        std::vector<std::uint64_t>((std::size_t{1} << kTimeBitsLog2) / 64);
    std::int32_t earliestTime_ = INT32_MAX; // of the records kept
    std::int32_t latestTime_ = INT32_MIN;
    std::size_t frameMemory_;
    FrameHash frameHash_;
    // Open addressing with linear probing; the number of slots is a power of two, at most half
    // of them in use.
    std::vector<FrameEntry> frameSlots_;
    std::size_t frameCount_ = 0;
    // Without a frame memory, the bytes of every frame kept, in large pieces that never move.
    std::vector<std::unique_ptr<std::uint8_t[]>> bytePieces_;
    std::uint8_t* pieceFree_ = nullptr;
    std::size_t pieceLeft_ = 0;
    // The kept frame after the last one repeated, or null.
    const std::uint8_t* expected_ = nullptr;
    // With a frame memory: the frames remembered, in the order they came, as a ring whose oldest
    // entry is at oldestFrame_ once it is full, each with its own bytes.
    std::vector<FrameEntry> frameOrder_;
    std::vector<std::vector<std::uint8_t>> frameOrderBytes_;
    std::size_t oldestFrame_ = 0;
    std::uint64_t recordsDropped_ = 0;
    std::uint64_t framesDropped_ = 0;
    std::uint64_t conflicts_ = 0;
};

} // namespace tarvolin
