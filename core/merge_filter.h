#pragma once

#include "core/record_table.h"

#include <cstdint>
#include <span>
#include <unordered_map>

namespace tarvolin {

// Merging the logs of several stations: a record whose time and nine values equal a record
// already in the table is not stored again, and a frame whose bytes (the KISS command byte
// aside, which only names the receiving port) equal an earlier frame's is listed once. Records
// that share a time with different values are kept and counted as conflicts. One filter serves
// one load: it knows the records and frames of that load only.
class MergeFilter {
  public:
    // Whether the record about to go into slot `slot` is new; records before it are in table.
    bool KeepRecord(const TlmRecord& record, std::int32_t slot, const RecordTable& table);
    // Whether a frame with this (still escaped) content has not been listed before. Frames are
    // told apart by a 64-bit hash and their length, so a frame list need not be kept twice.
    bool KeepFrame(std::span<const std::uint8_t> content);

    std::uint64_t RecordsDropped() const { return recordsDropped_; }
    std::uint64_t FramesDropped() const { return framesDropped_; }
    std::uint64_t Conflicts() const { return conflicts_; }

  private:
    std::unordered_multimap<std::uint64_t, std::int32_t> slotsByHash_;
    std::unordered_map<std::int32_t, std::int32_t> slotByTime_;
    std::unordered_multimap<std::uint64_t, std::size_t> frameLengthsByHash_;
    std::uint64_t recordsDropped_ = 0;
    std::uint64_t framesDropped_ = 0;
    std::uint64_t conflicts_ = 0;
};

} // namespace tarvolin
