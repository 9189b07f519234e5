#include "core/frame_buffer.h"

#include "core/kiss_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tarvolin {

namespace {

// The one unescaping rule for both forms below: writes the first kCapacity unescaped bytes to
// out and returns the whole unescaped length. Runs between escapes are copied whole. The capacity
// is a constant so that each form gets its own tight loop (the reader's runs for every frame).
template <std::size_t kCapacity>
std::size_t Unescape(std::span<const std::uint8_t> content, std::uint8_t* out) {
    std::size_t length = 0;
    const std::uint8_t* p = content.data();
    const std::uint8_t* const end = p + content.size();
    while (p < end) {
        const auto* escape = static_cast<const std::uint8_t*>(std::memchr(p, kFesc, end - p));
        const std::uint8_t* runEnd = escape == nullptr ? end : escape;
        const auto run = static_cast<std::size_t>(runEnd - p);
        if (length < kCapacity) {
            // memmove stays a library call; an inlined memcpy became a slow `rep movs` here.
            std::memmove(out + length, p, std::min(run, kCapacity - length));
        }
        length += run;
        p = runEnd;
        if (p == end) {
            break;
        }
        if (p + 1 < end && (p[1] == kTfend || p[1] == kTfesc)) {
            if (length < kCapacity) {
                out[length] = p[1] == kTfend ? kFend : kFesc;
            }
            ++length;
            p += 2;
            continue;
        }
        // Any other pair stays as it stands, the second byte included (even a FESC), so
        // DB DB DC gives DB DB DC; a FESC at the end stays alone.
        const std::size_t pair = p + 1 < end ? 2 : 1;
        for (std::size_t i = 0; i < pair; ++i) {
            if (length < kCapacity) {
                out[length] = p[i];
            }
            ++length;
        }
        p += pair;
    }
    return length;
}

} // namespace

void UnescapeFrame(std::span<const std::uint8_t> content, FrameBuffer& buffer) {
    // Only the first 512 bytes reach the buffer; the length counts them all.
    buffer.length = Unescape<kFrameBufferSize>(content, buffer.bytes.data() + 1);
}

void UnescapeFrameHead(std::span<const std::uint8_t> content, FrameBuffer& buffer) {
    buffer.length = Unescape<kFrameHeadSize>(content, buffer.bytes.data() + 1);
}

std::vector<std::uint8_t> UnescapedContent(std::span<const std::uint8_t> content) {
    // Unescaping never lengthens a frame, so the content's size is room enough.
    std::vector<std::uint8_t> bytes(content.size());
    bytes.resize(Unescape<SIZE_MAX>(content, bytes.data()));
    return bytes;
}

} // namespace tarvolin
