#pragma once

#include "core/record_table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tarvolin {

// The slot to show for what the user typed into Go to Record: a record number (beyond the ends:
// the first or the last record), or a time "dd.mm.yyyy hh:mm:ss" or "hh:mm:ss" (on the day of
// the record on view), for which the record nearest in time is chosen (the first of equally near
// ones). Empty when the text is neither, or the table holds no records.
std::optional<std::int32_t> GoToSlot(const RecordTable& records, const QString& input,
                                     std::int32_t slotOnView);

} // namespace tarvolin
