#pragma once

#include "archive/archive_store.h"
#include "core/record_table.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tarvolin {

// Hands on every sample whose time lies in [query.from, query.to] once, in time order (samples
// of one time by their values), as a record with the reception time and source of the first
// frame (in the archive's order) that carried it among those asked for. Memory stays small
// whatever the range holds. False with the reason when the archive could not be read; sample
// returning false ends the reading early.
bool ReadRange(ArchiveStore& store, const FrameQuery& query,
               const std::function<bool(const TlmRecord& record, std::string_view source)>& sample,
               std::string& error);

// Hands on every frame that carried a sample of the range, once, by its archived bytes.
bool ReadRangeFrames(ArchiveStore& store, const FrameQuery& query,
                     const std::function<bool(std::span<const std::uint8_t> bytes)>& frame,
                     std::string& error);

// "C0 00 86 A2 ... C0" and CR LF: a frame's HEX line, its bytes escaped as in a KISS log.
void AppendArchivedFrameLine(std::string& out, std::span<const std::uint8_t> bytes);

} // namespace tarvolin
