#pragma once

#include "core/record_table.h"

#include <QString>

#include <cstdint>

namespace tarvolin {

// Where Go to Record leads: a slot, or what is wrong with the answer.
struct GoToTarget {
    std::int32_t slot = 0; // 0 when the answer names no record
    QString problem;       // for the user, when slot is 0
};

// The slot to show for what the user typed into Go to Record: a record number (beyond the ends:
// the first or the last record), or a time in UTC, "DD.MM.YYYY HH:MM[:SS]",
// "YYYY-MM-DD[ T]HH:MM[:SS][Z]" or "HH:MM[:SS]" (on the day of the record on view), for which
// the record nearest in time is chosen (the first of equally near ones).
GoToTarget GoToSlot(const RecordTable& records, const QString& input, std::int32_t slotOnView);

// The forms GoToSlot takes, for the question that asks for one.
QString GoToForms(std::int32_t recordCount);

} // namespace tarvolin
