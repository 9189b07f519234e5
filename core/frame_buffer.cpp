#include "core/frame_buffer.h"

#include "core/kiss_bytes.h"

#include <algorithm>
#include <cstring>

namespace tarvolin {

void UnescapeFrame(std::span<const std::uint8_t> content, FrameBuffer& buffer) {
    // Runs between escapes are copied whole; only the first 512 bytes reach the buffer.
    std::size_t length = 0;
    const std::uint8_t* p = content.data();
    const std::uint8_t* const end = p + content.size();
    std::uint8_t* const out = buffer.bytes.data() + 1;
    while (p < end) {
        const auto* escape = static_cast<const std::uint8_t*>(std::memchr(p, kFesc, end - p));
        const std::uint8_t* runEnd = escape == nullptr ? end : escape;
        const auto run = static_cast<std::size_t>(runEnd - p);
        if (length < kFrameBufferSize) {
            // memmove stays a library call; an inlined memcpy became a slow `rep movs` here.
            std::memmove(out + length, p, std::min(run, kFrameBufferSize - length));
        }
        length += run;
        p = runEnd;
        if (p == end) {
            break;
        }
        if (p + 1 < end && (p[1] == kTfend || p[1] == kTfesc)) {
            if (length < kFrameBufferSize) {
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
            if (length < kFrameBufferSize) {
                out[length] = p[i];
            }
            ++length;
        }
        p += pair;
    }
    buffer.length = length;
}

std::vector<std::uint8_t> UnescapedContent(std::span<const std::uint8_t> content) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(content.size());
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] == kFesc && i + 1 < content.size() &&
            (content[i + 1] == kTfend || content[i + 1] == kTfesc)) {
            bytes.push_back(content[i + 1] == kTfend ? kFend : kFesc);
            ++i;
        } else if (content[i] == kFesc && i + 1 < content.size()) {
            bytes.push_back(content[i]); // any other pair stays as it stands
            bytes.push_back(content[++i]);
        } else {
            bytes.push_back(content[i]);
        }
    }
    return bytes;
}

} // namespace tarvolin
