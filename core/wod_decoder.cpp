/*
 * Decodes whole-orbit-data frames held in a frame buffer into records of the record table.
 * ReadWodSamples tests the type bytes, reads the first sample's time and the sequence number, and
 * works out how many of the 29 eight-byte samples count. DecodeWodFrame writes each counted sample
 * straight into the table's next free slot and commits it unless a merge filter reports it held
 * already. Samples that find the table full go to CountSamplesBeyondLimit, which splits them into
 * dropped and merged. Call signs are spelled from the address bytes through a table built at
 * compile time.
 */
#include "core/wod_decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tarvolin {
namespace {

// Frame positions (1 = KISS command byte; the AX.25 information field starts at 18).
constexpr int kDestinationCall = 2;
constexpr int kSourceCall = 9;
constexpr int kCallLength = 6;
constexpr int kFrameType = 18;    // must be 8
constexpr int kFrameSubtype = 19; // must be 2
constexpr int kSequence = 20;
constexpr int kTime = 27;
constexpr int kValidFlag = 32; // must not be 0
constexpr int kFirstSample = 33;
constexpr int kSampleSize = kWodSampleSize;
constexpr int kSamplesPerFrame = 29;
constexpr int kSecondsBetweenSamples = kWodSecondsBetweenSamples;

// Call-sign characters are shifted left by one bit; halves round to the even neighbour.
constexpr char CallSignCharacter(std::uint8_t byte) {
    // The dropped low bit is a half, rounded to the even code: byte 131 gives 65.5, rounded to 66;
    // byte 129 gives 64.5, kept at 64.
    int code = byte >> 1;
    if ((byte & 1) != 0 && (code & 1) != 0) {
        ++code;
    }
    return static_cast<char>(code);
}

// Filled for all 256 byte values at compile time, so spelling a call sign takes one lookup per
// character.
constexpr std::array<char, 256> kCallSignCharacters = [] {
    std::array<char, 256> characters{};
    for (int byte = 0; byte < 256; ++byte) {
        characters[static_cast<std::size_t>(byte)] =
            CallSignCharacter(static_cast<std::uint8_t>(byte));
    }
    return characters;
}();

// A frame whose samples are only counted is unescaped no further than its head.
static_assert(kSourceCall + kCallLength - 1 ==
                  kDestinationCall + std::tuple_size_v<AddressBytes> - 1 &&
              kSourceCall + kCallLength - 1 <= static_cast<int>(kFrameHeadSize) &&
              kValidFlag <= static_cast<int>(kFrameHeadSize));

void WriteSample(TlmRecord& record, const FrameBuffer& b, int sample, std::int32_t sequence,
                 std::int32_t time) {
    // Sample s starts 8 * s bytes after position 33: sample 0 spans 33 to 40, sample 28 spans 257
    // to 264.
    const int p = kFirstSample + kSampleSize * sample;
    record.time = time;
    // Each sample gets the frame's sequence number; bytes p to p + 7 fill channels 1 to 8.
    record.values[0] = sequence;
    record.values[1] = b[p];
    record.values[2] = b[p + 1] / 125.0 + 2;
    record.values[3] = 1000 * (b[p + 2] / 34.0 - 2.5);
    record.values[4] = 1000 * (b[p + 3] / 40.0);
    record.values[5] = 1000 * (b[p + 4] / 40.0);
    // Three channels share this linear scale: byte 0 gives -15, byte 255 gives 48.75.
    record.values[6] = b[p + 5] * 0.25 - 15;
    record.values[7] = b[p + 6] * 0.25 - 15;
    record.values[8] = b[p + 7] * 0.25 - 15;
}

} // namespace

CallSigns CallSignsOf(const AddressBytes& address) {
    constexpr auto kLength = static_cast<std::size_t>(kCallLength);
    // The source call lies 7 bytes into the address, after the destination's six characters and
    // its SSID byte.
    constexpr auto kSourceInAddress = static_cast<std::size_t>(kSourceCall - kDestinationCall);
    CallSigns text{};
    for (std::size_t i = 0; i < kLength; ++i) {
        // Source goes to characters 0 to 5 and destination to 10 to 15, leaving 6 to 9 for " -> ".
        text[i] = kCallSignCharacters[address[kSourceInAddress + i]];
        text[i + kLength + 4] = kCallSignCharacters[address[i]];
    }
    text[kCallLength] = ' ';
    text[kCallLength + 1] = '-';
    text[kCallLength + 2] = '>';
    text[kCallLength + 3] = ' ';
    return text;
}

std::optional<std::int32_t> ReadUInt32BE(const FrameBuffer& frame, int position) {
    // Positions count from 1, and the last byte read, position + 3, may not exceed
    // kFrameBufferSize.
    if (position < 1 || position + 3 > static_cast<int>(kFrameBufferSize)) {
        return std::nullopt;
    }
    const std::uint32_t value = (std::uint32_t{frame[position]} << 24) |
                                (std::uint32_t{frame[position + 1]} << 16) |
                                (std::uint32_t{frame[position + 2]} << 8) | frame[position + 3];
    // Values from 2^31 up give an empty result rather than a negative number.
    if (value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t ReadUInt16LE(const FrameBuffer& frame, int position) {
    if (position < 1 || position + 1 > static_cast<int>(kFrameBufferSize)) {
        return 0;
    }
    // An out-of-range position returns 0, which callers cannot tell from a stored zero.
    return frame[position] | (frame[position + 1] << 8);
}

namespace {

// WodSamplesOf's work, inlined into the decoder: an optional returned through the stack cost more
// than the test itself, once for every frame of a log. Frame is a FrameBuffer or a FrameHead.
template <typename Frame>
[[gnu::always_inline]] inline bool ReadWodSamples(const Frame& frame, WodSamples& samples) {
    // Any failing test returns before samples is touched, so the caller's previous contents stay.
    if (frame[kFrameType] != 8 || frame[kFrameSubtype] != 2 || frame[kValidFlag] == 0) {
        return false;
    }
    // Reset before the time test, so a frame with too large a time still passes the type test but
    // yields count 0.
    samples = WodSamples{};
    const std::uint32_t time = (std::uint32_t{frame[kTime]} << 24) |
                               (std::uint32_t{frame[kTime + 1]} << 16) |
                               (std::uint32_t{frame[kTime + 2]} << 8) | frame[kTime + 3];
    if (time > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return true;
    }
    const auto firstTime = static_cast<std::int32_t>(time);
    samples.firstTime = firstTime;
    // Little-endian, keeping the low 14 bits: bytes 0xFF 0xFF give 16383.
    samples.sequence = (frame[kSequence] | (frame[kSequence + 1] << 8)) & 0x3FFF;
    // A sample counts only when all its bytes belong to this frame (bytes that earlier frames
    // left in the buffer never reach a record) and its time fits a signed 32-bit number.
    const std::size_t lastOfFirstSample = kFirstSample + kSampleSize - 1;
    const std::size_t lastOfAllSamples = kFirstSample + kSampleSize * kSamplesPerFrame - 1;
    // The usual case: all 29 samples end inside the frame (last byte at position 264) and the last
    // sample's time, firstTime + 1680, still fits.
    if (frame.length >= lastOfAllSamples &&
        firstTime <= std::numeric_limits<std::int32_t>::max() -
                         kSecondsBetweenSamples * (kSamplesPerFrame - 1)) {
        samples.count = kSamplesPerFrame; // the usual frame, without the divisions below
        return true;
    }
    // A frame of length 48 holds the samples ending at 40 and 48: (48 - 40) / 8 + 1 = 2. A frame
    // shorter than 40 holds none.
    const std::int64_t inFrame =
        frame.length < lastOfFirstSample
            ? 0
            : static_cast<std::int64_t>((frame.length - lastOfFirstSample) / kSampleSize) + 1;
    // firstTime = 2147483587 gives 60 / 60 + 1 = 2 samples whose times fit, the second at
    // 2147483647.
    const std::int64_t inTime =
        (std::int64_t{std::numeric_limits<std::int32_t>::max()} - firstTime) /
            kSecondsBetweenSamples +
        1;
    // The smallest of 29, the samples inside the frame and the samples whose time fits.
    samples.count = static_cast<int>(std::min({std::int64_t{kSamplesPerFrame}, inFrame, inTime}));
    return true;
}

} // namespace

std::optional<WodSamples> WodSamplesOf(const FrameBuffer& frame) {
    WodSamples samples;
    if (!ReadWodSamples(frame, samples)) {
        return std::nullopt;
    }
    return samples;
}

std::span<const std::uint8_t, kWodSampleSize> WodSampleBytes(const FrameBuffer& frame, int sample) {
    return std::span<const std::uint8_t, kWodSampleSize>(
        frame.bytes.data() + kFirstSample + std::ptrdiff_t{kSampleSize} * sample, kWodSampleSize);
}

void WriteWodSample(TlmRecord& record, const FrameBuffer& frame, const WodSamples& samples,
                    int sample) {
    // Each sample lies one minute after the one before it: sample 3 of a frame starting at 1000 is
    // at 1180.
    WriteSample(record, frame, sample, samples.sequence,
                samples.firstTime + kSecondsBetweenSamples * sample);
}

namespace {

// The samples from `first` on find the table full: each is dropped, or merged when the table
// holds it already.
void CountSamplesBeyondLimit(WodDecodeResult& result, const FrameBuffer& frame,
                             const WodSamples& samples, int first, const RecordTable& records,
                             MergeFilter* merge) {
    const auto left = static_cast<std::uint32_t>(samples.count - first);
    // Without a filter, or when the filter rules out the whole remaining time span at once, every
    // remaining sample is dropped without being decoded.
    if (merge == nullptr ||
        !merge->MayHoldTimesIn(samples.firstTime + kSecondsBetweenSamples * first,
                               samples.firstTime + kSecondsBetweenSamples * (samples.count - 1))) {
        result.recordsDropped += left;
        return;
    }
    // One scratch record is reused for each sample, since the table has no free slot to decode
    // into.
    TlmRecord record;
    for (int sample = first; sample < samples.count; ++sample) {
        const std::int32_t time = samples.firstTime + kSecondsBetweenSamples * sample;
        if (!merge->MayHoldTime(time)) {
            ++result.recordsDropped;
            continue;
        }
        WriteWodSample(record, frame, samples, sample);
        // Decoded only so the filter can compare it with the table; it is never stored.
        if (merge->HoldsRecord(record, records)) {
            ++result.recordsMerged;
        } else {
            ++result.recordsDropped;
        }
    }
}

} // namespace

WodDecodeResult CountDuplicateWodFrame(const FrameBuffer& frame) {
    WodDecodeResult result;
    WodSamples samples;
    if (ReadWodSamples(frame, samples)) {
        result.wholeOrbitData = true;
        // The count comes from the same tests DecodeWodFrame applies, so the duplicate reports
        // exactly as many samples as its twin had.
        result.recordsMerged = static_cast<std::uint32_t>(samples.count);
    }
    return result;
}

bool ReadWodSamples(const FrameHead& frame, WodSamples& samples) {
    // The explicit template argument makes this call reach the template; without it, overload
    // resolution would pick this function again and recurse.
    return ReadWodSamples<FrameHead>(frame, samples);
}

WodDecodeResult DecodeWodFrame(const FrameBuffer& frame, RecordTable& records,
                               std::optional<std::int64_t> receivedMs, MergeFilter* merge) {
    WodDecodeResult result;
    WodSamples samplesRead;
    if (!ReadWodSamples(frame, samplesRead)) {
        return result;
    }
    const WodSamples* const samples = &samplesRead;
    result.wholeOrbitData = true;
    // Samples are decoded in order straight into the next free slot, with no copy. Once the table
    // is full, the rest go to CountSamplesBeyondLimit and the loop ends.
    for (int sample = 0; sample < samples->count; ++sample) {
        TlmRecord* slot = records.NextFreeSlot();
        if (slot == nullptr) {
            CountSamplesBeyondLimit(result, frame, *samples, sample, records, merge);
            break;
        }
        WriteWodSample(*slot, frame, *samples, sample);
        // Set on every slot, because WriteWodSample leaves receivedMs alone and a reused slot may
        // still hold an older record's time after Reset.
        slot->receivedMs = receivedMs;
        // The filter sees the record at the index it would take, RecordCount() + 1. When it
        // refuses, the slot stays uncommitted and the next sample overwrites it.
        if (merge != nullptr && !merge->KeepRecord(*slot, records.RecordCount() + 1, records)) {
            ++result.recordsMerged;
            continue;
        }
        // Only now does the record count; without CommitNext the next sample would take the same
        // slot.
        records.CommitNext();
        ++result.recordsStored;
    }
    return result;
}

} // namespace tarvolin
