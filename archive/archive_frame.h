#pragma once

#include "core/frame_buffer.h"
#include "core/record_table.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvolin {

// A sample as the archive keys it: its mission time, the frame's sequence number and its eight
// bytes as they were received (big-endian in one signed 64-bit number). The nine values follow
// from these exactly, so the archive stores no doubles.
struct ArchiveSample {
    std::int32_t time = 0;
    std::int32_t sequence = 0;
    std::int64_t raw = 0;

    friend bool operator==(const ArchiveSample&, const ArchiveSample&) = default;
    friend auto operator<=>(const ArchiveSample&, const ArchiveSample&) = default;
};

using FrameDigest = std::array<std::uint8_t, 16>;

// A data frame as the archive keeps it: its unescaped bytes without the KISS command byte (which
// only names the receiving port), a 128-bit digest of them for looking it up, and the samples it
// carried (none for frames that are not whole-orbit data).
struct ArchiveFrame {
    std::vector<std::uint8_t> bytes;
    FrameDigest digest{};
    std::optional<std::int32_t> firstTime; // of its first sample, when it carried any
    std::vector<ArchiveSample> samples;
    std::optional<std::int64_t> receivedMs;
};

// The frame that the reader just unescaped into buffer (content is its escaped form); empty for
// a frame that holds nothing beside its command byte.
std::optional<ArchiveFrame> ArchiveFrameOf(std::span<const std::uint8_t> content,
                                           const FrameBuffer& buffer,
                                           std::optional<std::int64_t> receivedMs);

FrameDigest DigestOf(std::span<const std::uint8_t> bytes);

// The frame buffer that a frame's archived bytes give (command byte 0), for decoding it again.
FrameBuffer BufferOfArchivedFrame(std::span<const std::uint8_t> bytes);

// The records a frame's archived bytes carry, as the decoder makes them.
void DecodeArchivedFrame(std::span<const std::uint8_t> bytes,
                         std::vector<std::pair<ArchiveSample, TlmRecord>>& out);

} // namespace tarvolin
