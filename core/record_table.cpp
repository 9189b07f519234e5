#include "core/record_table.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace tarvolin {

// The slots are zeroed memory, not constructed: a record must be an object that zeroed memory can
// hold (its empty values are all-zero bytes, which the record table's tests check).
static_assert(std::is_trivially_copyable_v<TlmRecord> &&
              std::is_trivially_destructible_v<TlmRecord>);

namespace {

ZeroedLargeArray<TlmRecord> ZeroedSlots(std::int32_t capacity) {
    if (capacity < 1) {
        throw std::invalid_argument("record table capacity " + std::to_string(capacity));
    }
    // On huge pages: a log fills the table within its first megabyte, and touching 8 MiB for the
    // first time 4 KiB at a time took a third of that.
    return ZeroedLargeArray<TlmRecord>(static_cast<std::size_t>(capacity) + 1);
}

} // namespace

RecordTable::RecordTable(std::int32_t capacity)
    : slots_(ZeroedSlots(capacity)), capacity_(capacity) {}

void RecordTable::SetCapacity(std::int32_t capacity) {
    Reset();
    if (capacity != capacity_) {
        slots_ = ZeroedSlots(capacity);
        capacity_ = capacity;
    }
}

void RecordTable::AppendOverOldest(const TlmRecord& record) {
    if (Append(record)) {
        return;
    }
    slots_[static_cast<std::size_t>(oldest_)] = record;
    oldest_ = oldest_ == capacity_ ? 1 : oldest_ + 1;
}

void RecordTable::KeepNewestInOrder() {
    if (oldest_ != 1) {
        TlmRecord* first = slots_.Data() + 1;
        std::rotate(first, first + (oldest_ - 1), first + capacity_);
        oldest_ = 1;
    }
}

const TlmRecord& RecordTable::Slot(std::int32_t index) const {
    if (index < 0 || index > capacity_) {
        throw std::out_of_range("record slot " + std::to_string(index));
    }
    return slots_[static_cast<std::size_t>(index)];
}

} // namespace tarvolin
