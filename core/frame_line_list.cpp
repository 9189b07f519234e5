#include "core/frame_line_list.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace tarvolin {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// For each byte its two digits and a blank, as the first three bytes of a 32-bit word, so a line
// is formed by one 4-byte store per byte (the fourth byte is overwritten by the next store).
constexpr std::array<std::uint32_t, 256> MakeHexTriples() {
    std::array<std::uint32_t, 256> table{};
    for (std::size_t b = 0; b < 256; ++b) {
        const auto high = static_cast<std::uint8_t>(kHexDigits[b >> 4]);
        const auto low = static_cast<std::uint8_t>(kHexDigits[b & 0x0F]);
        // Little-endian byte order puts the first digit first in memory.
        table[b] = high | (std::uint32_t{low} << 8) | (std::uint32_t{' '} << 16);
    }
    return table;
}
constexpr auto kHexTriples = MakeHexTriples();

static_assert(std::endian::native == std::endian::little, "the hex table assumes little-endian");

} // namespace

void FrameLineList::Append(std::span<const std::uint8_t> rawContent) {
    const std::uint8_t* source = rawContent.data();
    std::size_t left = rawContent.size();
    while (left > 0) {
        const std::size_t offset = used_ % kChunkSize;
        if (offset == 0 && used_ / kChunkSize == chunks_.size()) {
            chunks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kChunkSize));
        }
        const std::size_t take = std::min(left, kChunkSize - offset);
        std::memcpy(chunks_[used_ / kChunkSize].get() + offset, source, take);
        source += take;
        left -= take;
        used_ += take;
    }
    ends_.push_back(used_);
}

void FrameLineList::AppendLine(std::size_t index, std::string& out) const {
    const std::uint64_t begin = Begin(index);
    const std::uint64_t end = ends_[index];
    const std::size_t start = out.size();
    out.resize(start + 3 + 3 * (end - begin) + 2);
    char* cursor = out.data() + start;
    cursor = std::copy_n("C0 ", 3, cursor);
    for (std::uint64_t position = begin; position < end;) {
        const std::uint8_t* chunk = chunks_[position / kChunkSize].get();
        const std::size_t offset = position % kChunkSize;
        const std::size_t run = std::min<std::uint64_t>(end - position, kChunkSize - offset);
        for (std::size_t i = 0; i < run; ++i) {
            // The line's closing "C0" follows, so the spare fourth byte stays inside it.
            std::memcpy(cursor, &kHexTriples[chunk[offset + i]], 4);
            cursor += 3;
        }
        position += run;
    }
    std::copy_n("C0", 2, cursor);
}

std::string FrameLineList::Line(std::size_t index) const {
    std::string line;
    AppendLine(index, line);
    return line;
}

std::vector<std::uint8_t> FrameLineList::Frame(std::size_t index) const {
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t position = Begin(index); position < ends_[index]; ++position) {
        bytes.push_back(chunks_[position / kChunkSize][position % kChunkSize]);
    }
    return bytes;
}

} // namespace tarvolin
