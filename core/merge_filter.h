#pragma once

#include "core/record_table.h"

#include "platform/large_memory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tarvolin {

class ReadableFile;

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
//
// A frame is remembered by its hash and where its bytes are: in the log it came from, when that
// log was handed over (read back only to compare a frame of the same hash and length), or else a
// copy of them. So each distinct frame costs at most 40 bytes (16 for the frame, up to 24 for its
// slot, as the slots at most double once they are large), and a frame of 9 to 127 bytes its copy
// too, whatever the logs' size: a gigabyte of logs of whole-orbit-data frames costs tens of
// megabytes, not a gigabyte.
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
    bool HoldsRecord(const TlmRecord& record, const RecordTable& table);
    // False when the table surely holds no record of this time (a quick test before the above).
    bool MayHoldTimesIn(std::int32_t earliest, std::int32_t latest) const {
        return earliest <= latestTime_ && latest >= earliestTime_;
    }
    bool MayHoldTime(std::int32_t time) const {
        if (inOrder_) {
            return MayHoldTimesIn(time, time);
        }
        const std::size_t bit = TimeBit(time);
        return (timeBits_[bit / 64] >> (bit % 64) & 1) != 0;
    }

    // Where a frame's content (still escaped, command byte first) starts in a log handed over.
    struct FramePlace {
        std::uint32_t log = 0;
        std::uint64_t offset = 0;
    };
    // Hands over a log about to be read, opened, so that its frames can be compared again later
    // without a copy, and room for them is made by its size; its number for FramePlace, or
    // nothing when the filter keeps copies instead (a frame memory, or too many logs open
    // already).
    std::optional<std::uint32_t> AddLog(std::shared_ptr<ReadableFile> log);
    // Whether a frame with this (still escaped) content has not been listed before (among the
    // frames remembered). With a place, its bytes are read back from there when needed.
    bool KeepFrame(std::span<const std::uint8_t> content,
                   const std::optional<FramePlace>& place = std::nullopt);
    // Starts fetching what KeepFrame will look at for this content, so that other work can be
    // done meanwhile; KeepFrame of the same content then does not hash it again. Its hash, when
    // known already, is not computed either.
    void Prefetch(std::span<const std::uint8_t> content,
                  std::optional<std::uint64_t> hash = std::nullopt);
    // Starts fetching where a frame of this hash, met soon, will be looked for.
    void PrefetchPlace(std::uint64_t hash) const;
    FrameHash Hash() const { return frameHash_; }

    std::uint64_t RecordsDropped() const { return recordsDropped_; }
    std::uint64_t FramesDropped() const { return framesDropped_; }
    std::uint64_t Conflicts() const { return conflicts_; }
    std::size_t FramesRemembered() const { return frameCount_; }
    // The bytes held to remember frames: their entries, slots and copies. At most
    // kFrameMemoryBase and kFrameMemoryPerFrame a distinct frame, and the bytes of those copied.
    std::size_t FrameMemoryInUse() const;
    static constexpr std::size_t kFrameMemoryBase = std::size_t{10} << 20;
    static constexpr std::size_t kFrameMemoryPerFrame = 40;

    // Logs kept open at most; the frames of further logs are copied.
    static constexpr std::size_t kLogsKeptOpen = 200;

  private:
    // A remembered frame in 16 bytes: the upper half of its hash, its length, and where its
    // bytes are: an offset in log, or with kCopied the number of a piece of copies and the offset
    // in it, with kRingCopy its entry, with kInline the bytes themselves (up to 8).
    struct StoredFrame {
        std::uint64_t where = 0;
        std::uint32_t tag = 0;
        std::uint32_t lengthAndLog = 0; // the length in the upper 24 bits, the log in the lower 8

        std::uint32_t Length() const { return lengthAndLog >> 8; }
        std::uint32_t Log() const { return lengthAndLog & 0xFF; }
    };
    static constexpr std::uint32_t kCopied = 0xFF;
    static constexpr std::uint32_t kRingCopy = 0xFE;
    static constexpr std::uint32_t kInline = 0xFD;
    static_assert(kLogsKeptOpen < kInline);
    // Longer frames are listed and never remembered (the reader takes none so long).
    static constexpr std::size_t kLongestRemembered = (std::size_t{1} << 24) - 1;
    // A piece of a log read back, for comparing the frames in it.
    struct LogWindow {
        std::uint32_t log = kCopied;
        std::uint64_t start = 0;
        std::size_t length = 0;
        std::uint64_t lastUse = 0;
        std::unique_ptr<std::uint8_t[]> bytes;
    };

    static std::size_t TimeBit(std::int32_t time) {
        return static_cast<std::size_t>(
            (static_cast<std::uint32_t>(time) * 0x9E3779B97F4A7C15ull) >> (64 - kTimeBitsLog2));
    }
    StoredFrame& Frame(std::size_t index) {
        return framePieces_[index >> kFramePieceLog2][index & (kFramePieceSize - 1)];
    }
    // ahead: the frame is one of a run repeated in order, so what follows it is read with it.
    // The frame's bytes when they are in memory: copied, or in a piece of its log read back.
    const std::uint8_t* BytesAtHand(const StoredFrame& frame);
    // The bytes of a frame kept in memory (copied or inline), or null when in its log.
    const std::uint8_t* CopyOf(const StoredFrame& frame) const;
    bool Holds(std::size_t index, std::span<const std::uint8_t> bytes, bool ahead);
    bool LogHolds(std::uint32_t log, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                  bool ahead);
    std::size_t NewFrameIndex();
    std::uint64_t CopyBytes(std::span<const std::uint8_t> bytes);
    void InsertSlot(std::size_t index, std::uint64_t hash);
    void PlaceSlot(std::uint64_t slot);
    void EraseSlot(std::size_t index);
    void GrowSlots();
    void ResizeSlots(std::size_t size);
    void ReserveSlots(std::uint64_t logBytes);
    bool KeepsTime(std::int32_t time) const;
    void EnterRecordsInOrder(const RecordTable& table);

    // Open addressing with linear probing, entries never removed, 0 for empty. timesKept_ holds
    // each time of a record kept (in the upper half); recordsKept_ the upper half of a kept
    // record's hash and its table slot plus one, so that a record is found by its values without
    // a look at the records of the same time.
    std::vector<std::uint64_t> timesKept_;
    std::size_t timesInUse_ = 0;
    std::vector<std::uint64_t> recordsKept_;
    std::size_t recordsInUse_ = 0;
    // One bit for each time of timesKept_ (and others that share its bit), so that most new
    // samples need no look-up: 2^22 bits for at most 50,000 times; made with the entries.
    static constexpr int kTimeBitsLog2 = 22;
    std::vector<std::uint64_t> timeBits_;
    // Records kept in increasing time from the table's first slot on (a log's usual order) need
    // no entries: none can repeat or share the time of one before it. They are entered, and
    // inOrder_ ends, when a record comes out of that order or one is looked for among them.
    bool inOrder_ = true;
    std::int32_t recordsInOrder_ = 0;       // in slots 1 to recordsInOrder_
    std::int32_t earliestTime_ = INT32_MAX; // of the records kept
    std::int32_t latestTime_ = INT32_MIN;
    std::size_t frameMemory_;
    FrameHash frameHash_;
    // The frames remembered, in the order they came, in pieces that never move; with a frame
    // memory, a ring whose oldest entry is at oldestFrame_ once it is full. A piece (2 MiB) is
    // a huge page, so it lies on huge pages.
    static constexpr int kFramePieceLog2 = 17;
    static constexpr std::size_t kFramePieceSize = std::size_t{1} << kFramePieceLog2;
    std::vector<ZeroedLargeArray<StoredFrame>> framePieces_;
    std::size_t frameCount_ = 0;
    std::size_t oldestFrame_ = 0;
    // Open addressing with linear probing over frame numbers: each slot holds the upper half of
    // the frame's hash and its number plus one (0: empty). A power of two (at most 2^32), at
    // most 3/4 in use. On huge pages once they are large: each look-up lands on a page at random.
    ZeroedLargeArray<std::uint64_t> slots_;
    std::size_t slotsInUse_ = 0;
    // The frame after the last one repeated (logs that repeat frames mostly repeat them in the
    // same order), or none; and after the one repeated before, when that came out of order.
    std::optional<std::size_t> expected_;
    std::optional<std::size_t> alsoExpected_;
    // The hash of the content last prefetched.
    const std::uint8_t* prefetched_ = nullptr;
    std::size_t prefetchedSize_ = 0;
    std::uint64_t prefetchedHash_ = 0;
    // Copies: without a frame memory in large pieces that never move, with one a copy per entry.
    std::vector<ZeroedLargeArray<std::uint8_t>> bytePieces_;
    std::size_t pieceUsed_ = 0;
    std::size_t pieceLeft_ = 0;
    std::vector<std::vector<std::uint8_t>> ringBytes_;
    std::vector<std::shared_ptr<ReadableFile>> logs_;
    std::array<LogWindow, 4> windows_;
    std::uint64_t windowUses_ = 0;
    std::uint64_t recordsDropped_ = 0;
    std::uint64_t framesDropped_ = 0;
    std::uint64_t conflicts_ = 0;
};

} // namespace tarvolin
