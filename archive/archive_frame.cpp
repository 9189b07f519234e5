/*
 * Converts a received frame into its archived form and back. The archived form holds the frame's
 * bytes without their first byte, a 128-bit XXH3 digest of them, the reception time, and one entry
 * per whole-orbit-data sample with its time, sequence and raw value. The reverse path rebuilds a
 * FrameBuffer from archived bytes so the same sample decoder can refill TlmRecords.
 */
#include "archive/archive_frame.h"

#include "core/frame_handler.h"
#include "core/wod_decoder.h"

#include <algorithm>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tarvolin {
namespace {

std::int64_t RawOf(std::span<const std::uint8_t, kWodSampleSize> bytes) {
    // Reads the sample bytes as one big-endian unsigned number; e.g. bytes 01 02 give 0x0102,
    // which is 258.
    std::uint64_t raw = 0;
    for (const std::uint8_t byte : bytes) {
        raw = raw << 8 | byte;
    }
    return static_cast<std::int64_t>(raw);
}

// The samples of the frame in the buffer, when it is long enough to be decoded.
std::optional<WodSamples> SamplesInBuffer(const FrameBuffer& buffer) {
    // A length at or below kDecodeThreshold yields no samples.
    if (buffer.length <= kDecodeThreshold) {
        return std::nullopt;
    }
    return WodSamplesOf(buffer);
}

} // namespace

FrameDigest DigestOf(std::span<const std::uint8_t> bytes) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.data(), bytes.size()));
    FrameDigest digest;
    std::copy(std::begin(canonical.digest), std::end(canonical.digest), digest.begin());
    return digest;
}

std::optional<ArchiveFrame> ArchiveFrameOf(std::span<const std::uint8_t> content,
                                           const FrameBuffer& buffer,
                                           std::optional<std::int64_t> receivedMs) {
    // A length of 0 or 1 leaves no bytes after the first, so nothing is archived.
    if (buffer.length <= 1) {
        return std::nullopt;
    }
    ArchiveFrame frame;
    // A buffered frame of length L is copied from indices 2 through L, which is L−1 bytes (L=5
    // gives 4 bytes). Longer frames did not fit the buffer, so they are unescaped again from the
    // raw content, minus the first byte.
    if (buffer.length <= kFrameBufferSize) {
        frame.bytes.assign(buffer.bytes.begin() + 2,
                           buffer.bytes.begin() + static_cast<std::ptrdiff_t>(buffer.length) + 1);
    } else {
        frame.bytes = UnescapedContent(content);
        frame.bytes.erase(frame.bytes.begin());
    }
    frame.digest = DigestOf(frame.bytes);
    frame.receivedMs = receivedMs;
    // Samples are kept only when the decoded count is positive; sample i is timed firstTime plus i
    // sample intervals.
    if (const auto samples = SamplesInBuffer(buffer); samples && samples->count > 0) {
        frame.firstTime = samples->firstTime;
        frame.samples.reserve(static_cast<std::size_t>(samples->count));
        for (int i = 0; i < samples->count; ++i) {
            frame.samples.push_back({samples->firstTime + kWodSecondsBetweenSamples * i,
                                     samples->sequence, RawOf(WodSampleBytes(buffer, i))});
        }
    }
    return frame;
}

FrameBuffer BufferOfArchivedFrame(std::span<const std::uint8_t> bytes) {
    FrameBuffer buffer;
    buffer.bytes[1] = 0;
    // At most kFrameBufferSize − 1 bytes are copied, while length is set to the full byte count
    // plus one, the layout ArchiveFrameOf reads.
    const std::size_t kept = std::min(bytes.size(), kFrameBufferSize - 1);
    std::copy_n(bytes.begin(), kept, buffer.bytes.begin() + 2);
    buffer.length = bytes.size() + 1;
    return buffer;
}

void DecodeArchivedFrame(std::span<const std::uint8_t> bytes,
                         std::vector<std::pair<ArchiveSample, TlmRecord>>& out) {
    // out is cleared first, so a frame without samples leaves it empty.
    out.clear();
    const FrameBuffer buffer = BufferOfArchivedFrame(bytes);
    const auto samples = SamplesInBuffer(buffer);
    if (!samples) {
        return;
    }
    for (int i = 0; i < samples->count; ++i) {
        TlmRecord record;
        WriteWodSample(record, buffer, *samples, i);
        out.emplace_back(
            ArchiveSample{record.time, samples->sequence, RawOf(WodSampleBytes(buffer, i))},
            record);
    }
}

} // namespace tarvolin
