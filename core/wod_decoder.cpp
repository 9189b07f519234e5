#include "core/wod_decoder.h"

#include <algorithm>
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
constexpr int kSampleSize = 8;
constexpr int kSamplesPerFrame = 29;
constexpr int kSecondsBetweenSamples = 60;

// Call-sign characters are shifted left by one bit; halves round to the even neighbour.
char CallSignCharacter(std::uint8_t byte) {
    int code = byte >> 1;
    if ((byte & 1) != 0 && (code & 1) != 0) {
        ++code;
    }
    return static_cast<char>(code);
}

void ShowCallSigns(const ProgramState& state, const CoreCallbacks& callbacks) {
    if (!callbacks.ShowCallSigns) {
        return;
    }
    char text[kCallLength * 2 + 4];
    char* cursor = text;
    for (int i = 0; i < kCallLength; ++i) {
        *cursor++ = CallSignCharacter(state.FrameBuffer[kSourceCall + i]);
    }
    for (char c : {' ', '-', '>', ' '}) {
        *cursor++ = c;
    }
    for (int i = 0; i < kCallLength; ++i) {
        *cursor++ = CallSignCharacter(state.FrameBuffer[kDestinationCall + i]);
    }
    callbacks.ShowCallSigns(std::string_view(text, sizeof text));
}

void WriteSample(TlmRecord& record, const FrameBufferBytes& b, int sample, std::int32_t sequence,
                 std::int32_t time) {
    const int p = kFirstSample + kSampleSize * sample;
    record.Time = time;
    record.Values[0] = sequence;
    record.Values[1] = b[p];
    record.Values[2] = b[p + 1] / 125.0 + 2;
    record.Values[3] = 1000 * (b[p + 2] / 34.0 - 2.5);
    record.Values[4] = 1000 * (b[p + 3] / 40.0);
    record.Values[5] = 1000 * (b[p + 4] / 40.0);
    record.Values[6] = b[p + 5] * 0.25 - 15;
    record.Values[7] = b[p + 6] * 0.25 - 15;
    record.Values[8] = b[p + 7] * 0.25 - 15;
}

} // namespace

double BytesToNumber(std::span<const std::uint8_t> bytes, std::int32_t first, std::int32_t last,
                     bool isUnsigned, const MessageSink& message) {
    const std::int64_t highest = static_cast<std::int64_t>(bytes.size()) - 1;
    std::int64_t end = last <= 0 ? highest : last;
    if (first > end || first < 0) {
        if (message) {
            message(kStartAfterEndMessage);
        }
        return -1;
    }
    if (end > highest) {
        return 0;
    }
    double result = bytes[static_cast<size_t>(first)];
    double weight = 1;
    for (std::int64_t k = first + 1; k <= end; ++k) {
        weight *= 256;
        const int byte = bytes[static_cast<size_t>(k)];
        result += (k == end && !isUnsigned && byte >= 128 ? byte - 256 : byte) * weight;
    }
    return std::isfinite(result) ? result : 0;
}

std::optional<std::int32_t> ReadUInt32BE(const FrameBufferBytes& buffer, int position) {
    if (position < 1 || position + 3 > static_cast<int>(kFrameBufferSize)) {
        return std::nullopt;
    }
    // The same value as BytesToNumber over the reversed bytes, without the general loop.
    const std::uint32_t value = (std::uint32_t{buffer[position]} << 24) |
                                (std::uint32_t{buffer[position + 1]} << 16) |
                                (std::uint32_t{buffer[position + 2]} << 8) | buffer[position + 3];
    if (value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t ReadUInt16LE(const FrameBufferBytes& buffer, int position) {
    if (position < 1 || position + 1 > static_cast<int>(kFrameBufferSize)) {
        return 0;
    }
    return buffer[position] | (buffer[position + 1] << 8);
}

void DecodeWodFrame(ProgramState& state, const CoreCallbacks& callbacks, LogStats& stats) {
    ShowCallSigns(state, callbacks);
    const FrameBufferBytes& b = state.FrameBuffer;
    if (b[kFrameType] != 8 || b[kFrameSubtype] != 2 || b[kValidFlag] == 0) {
        return;
    }
    ++stats.wodFrames;
    const auto firstTime = ReadUInt32BE(b, kTime);
    if (!firstTime) {
        return;
    }
    const std::int32_t sequence = ReadUInt16LE(b, kSequence) & 0x3FFF;
    // A sample counts only when all its bytes belong to this frame (bytes that earlier frames
    // left in the buffer never reach a record) and its time fits a signed 32-bit number.
    const std::size_t lastOfFirstSample = kFirstSample + kSampleSize - 1;
    const std::int64_t inFrame =
        state.FrameLength < lastOfFirstSample
            ? 0
            : static_cast<std::int64_t>((state.FrameLength - lastOfFirstSample) / kSampleSize) + 1;
    const std::int64_t inTime =
        (std::int64_t{std::numeric_limits<std::int32_t>::max()} - *firstTime) /
            kSecondsBetweenSamples +
        1;
    const int samples =
        static_cast<int>(std::min({std::int64_t{kSamplesPerFrame}, inFrame, inTime}));
    for (int sample = 0; sample < samples; ++sample) {
        TlmRecord* slot = state.Records.NextFreeSlot();
        if (slot == nullptr) {
            stats.recordsDropped += static_cast<std::uint64_t>(samples - sample);
            break;
        }
        WriteSample(*slot, b, sample, sequence, *firstTime + kSecondsBetweenSamples * sample);
        state.Records.CommitNext();
        ++stats.recordsStored;
    }
}

} // namespace tarvolin
