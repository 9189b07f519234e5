#include "core/record_table.h"

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace tarvolin {

// The slots come from calloc, not from constructors: a record must be an object that zeroed
// memory can hold (its empty values are all-zero bytes, which the record table's tests check).
static_assert(std::is_trivially_copyable_v<TlmRecord> &&
              std::is_trivially_destructible_v<TlmRecord>);

void RecordTable::Free::operator()(TlmRecord* slots) const {
    std::free(slots);
}

RecordTable::RecordTable()
    : slots_(static_cast<TlmRecord*>(std::calloc(kMaxRecords + 1, sizeof(TlmRecord)))) {
    if (!slots_) {
        throw std::bad_alloc();
    }
}

const TlmRecord& RecordTable::Slot(std::int32_t index) const {
    if (index < 0 || index > kMaxRecords) {
        throw std::out_of_range("record slot " + std::to_string(index));
    }
    return slots_[static_cast<std::size_t>(index)];
}

} // namespace tarvolin
