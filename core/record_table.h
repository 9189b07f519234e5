#pragma once

#include "core/channels.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvolin {

// One one-minute sample. Channel 0 holds a signed 32-bit sequence number, channel 1 an unsigned
// byte, channels 2 to 8 doubles; all fit a double exactly. An empty value was never written.
struct TlmRecord {
    std::array<std::optional<double>, kChannelCount> values{};
    std::int32_t time = 0; // MissionTime seconds
};

inline constexpr std::int32_t kMaxRecords = 50000;

// The fixed table of 50001 slots, allocated once. Records fill slots 1..RecordCount in decoding
// order; slot 0 is never used. Resetting only sets the count to 0: slots keep old contents.
class RecordTable {
  public:
    RecordTable() : slots_(kMaxRecords + 1) {}

    std::int32_t RecordCount() const { return count_; }
    const TlmRecord& Slot(std::int32_t index) const {
        return slots_.at(static_cast<size_t>(index));
    }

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
        return count_ >= kMaxRecords ? nullptr : &slots_[static_cast<size_t>(count_) + 1];
    }
    void CommitNext() { ++count_; }

    void Reset() { count_ = 0; }

  private:
    std::vector<TlmRecord> slots_;
    std::int32_t count_ = 0;
};

} // namespace tarvolin
