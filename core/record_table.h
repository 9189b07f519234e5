#pragma once

#include "core/channels.h"
#include "platform/large_memory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace tarvolin {

// One one-minute sample. Channel 0 holds a signed 32-bit sequence number, channel 1 an unsigned
// byte, channels 2 to 8 doubles; all fit a double exactly. An empty value was never written.
struct TlmRecord {
    std::array<std::optional<double>, kChannelCount> values{};
    std::int32_t time = 0; // MissionTime seconds
    // When the frame that carried the sample was received, in milliseconds since 1970 UTC;
    // empty when unknown. Kept for the view, never written to the CSV, TLM or HEX files.
    std::optional<std::int64_t> receivedMs;
};

inline constexpr std::int32_t kMaxRecords = 50000;
// What a table holds for a range read from the mission's archive.
inline constexpr std::int32_t kMaxArchiveRecords = 1000000;

// The fixed table of capacity + 1 slots (50001 for logs), allocated once. Records fill slots
// 1..RecordCount in decoding order; slot 0 is never used. Resetting only sets the count to 0:
// slots keep old contents.
class RecordTable {
  public:
    RecordTable() : RecordTable(kMaxRecords) {}
    explicit RecordTable(std::int32_t capacity);

    std::int32_t RecordCount() const { return count_; }
    std::int32_t Capacity() const { return capacity_; }
    // Slots 0 to Capacity(); throws std::out_of_range for any other index.
    const TlmRecord& Slot(std::int32_t index) const;
    // Empties the table and makes it hold up to capacity records (from 1); the slots are
    // allocated anew when the capacity changes.
    void SetCapacity(std::int32_t capacity);

    // Stores the record in slot RecordCount + 1; false when the table is full.
    bool Append(const TlmRecord& record) {
        TlmRecord* slot = NextFreeSlot();
        if (slot == nullptr) {
            return false;
        }
        *slot = record;
        CommitNext();
        return true;
    }

    // The slot the next record goes to, or null when the table is full. The record counts only
    // once CommitNext is called after it has been written completely.
    TlmRecord* NextFreeSlot() {
        return count_ >= capacity_ ? nullptr : &slots_[static_cast<std::size_t>(count_) + 1];
    }
    void CommitNext() { ++count_; }

    void Reset() {
        count_ = 0;
        oldest_ = 1;
    }

    // Stores the record; once the table is full, in the slot of the oldest record, so that the
    // table keeps the newest Capacity() records. Their slots are in the order they came only
    // after KeepNewestInOrder.
    void AppendOverOldest(const TlmRecord& record);
    void KeepNewestInOrder();

  private:
    // Zeroed memory from the system: all-zero slots hold nine empty values and time 0, and a
    // slot's pages are only touched when a record is written there, so a table costs nothing
    // up front.
    ZeroedLargeArray<TlmRecord> slots_;
    std::int32_t capacity_ = kMaxRecords;
    std::int32_t count_ = 0;
    std::int32_t oldest_ = 1; // where AppendOverOldest writes once the table is full
};

} // namespace tarvolin
