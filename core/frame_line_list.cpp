#include "core/frame_line_list.h"

#include "platform/large_memory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace tarvolin {
namespace {

// After a small first chunk (small logs stay small), chunks are large and aligned to 2 MiB, so
// the kernel can back them with huge pages (fewer page faults and TLB misses on large logs).
constexpr std::size_t kFirstChunkSize = std::size_t{256} << 10;
constexpr std::size_t kChunkSize = std::size_t{4} << 20;
constexpr std::size_t kChunkAlignment = std::size_t{2} << 20;

struct Place {
    std::size_t chunk;
    std::size_t at;   // offset inside the chunk
    std::size_t left; // bytes from there to the chunk's end
};

Place Locate(std::uint64_t offset) {
    if (offset < kFirstChunkSize) {
        return {0, static_cast<std::size_t>(offset),
                kFirstChunkSize - static_cast<std::size_t>(offset)};
    }
    const std::uint64_t rest = offset - kFirstChunkSize;
    const auto at = static_cast<std::size_t>(rest % kChunkSize);
    return {static_cast<std::size_t>(1 + rest / kChunkSize), at, kChunkSize - at};
}
constexpr std::size_t kIndexStep = 4096;
constexpr std::size_t kTextPiece = std::size_t{1} << 20;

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

void FrameLineList::ChunkFree::operator()(std::uint8_t* chunk) const {
    FreeLargeMemory(chunk);
}

FrameLineList::FrameLineList() = default;
FrameLineList::FrameLineList(FrameLineList&&) noexcept = default;
FrameLineList& FrameLineList::operator=(FrameLineList&&) noexcept = default;
FrameLineList::~FrameLineList() = default;

void FrameLineList::Put(const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const Place place = Locate(used_);
        if (place.chunk == chunks_.size()) {
            chunks_.reserve(chunks_.size() + 1);
            const bool first = place.chunk == 0;
            auto* memory = static_cast<std::uint8_t*>(
                first ? AllocateLargeMemory(kFirstChunkSize, alignof(std::max_align_t))
                      : AllocateLargeMemory(kChunkSize, kChunkAlignment));
            if (memory == nullptr) {
                throw std::bad_alloc();
            }
            chunks_.emplace_back(memory);
        }
        const std::size_t take = std::min(size, place.left);
        std::memcpy(chunks_[place.chunk].get() + place.at, bytes, take);
        bytes += take;
        size -= take;
        used_ += take;
    }
}

void FrameLineList::Append(std::span<const std::uint8_t> rawContent) {
    if (count_ % kIndexStep == 0) {
        index_.push_back(used_);
    }
    // The length as seven bits a byte, lowest first, the top bit set on all but the last.
    std::uint8_t length[10];
    std::size_t lengthBytes = 0;
    for (std::uint64_t left = rawContent.size();; left >>= 7) {
        length[lengthBytes++] = static_cast<std::uint8_t>((left & 0x7F) | (left > 0x7F ? 0x80 : 0));
        if (left <= 0x7F) {
            break;
        }
    }
    const std::uint64_t before = used_;
    try {
        Put(length, lengthBytes);
        Put(rawContent.data(), rawContent.size());
    } catch (const std::bad_alloc&) {
        used_ = before; // the frame is not listed
        if (count_ % kIndexStep == 0) {
            index_.pop_back();
        }
        throw;
    }
    ++count_;
    frameBytes_ += rawContent.size();
}

std::uint8_t FrameLineList::ByteAt(std::uint64_t offset) const {
    const Place place = Locate(offset);
    return chunks_[place.chunk][place.at];
}

std::uint64_t FrameLineList::ReadLength(std::uint64_t& offset) const {
    std::uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = ByteAt(offset++);
        length |= std::uint64_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80) == 0) {
            return length;
        }
    }
}

std::uint64_t FrameLineList::FrameStart(std::size_t index) const {
    std::uint64_t offset = index_[index / kIndexStep];
    for (std::size_t skip = index % kIndexStep; skip > 0; --skip) {
        offset += ReadLength(offset);
    }
    return offset;
}

bool FrameLineList::WriteLines(const std::function<bool(std::string_view piece)>& sink) const {
    // Room for a whole piece plus the longest step that can follow it (a line's start or end,
    // and the spare fourth byte of a hex triple).
    const auto text = std::make_unique_for_overwrite<char[]>(kTextPiece + 16);
    char* cursor = text.get();
    const auto flushIfFull = [&]() {
        if (static_cast<std::size_t>(cursor - text.get()) < kTextPiece) {
            return true;
        }
        const bool go = sink({text.get(), static_cast<std::size_t>(cursor - text.get())});
        cursor = text.get();
        return go;
    };
    std::uint64_t offset = 0;
    for (std::size_t frame = 0; frame < count_; ++frame) {
        const std::uint64_t length = ReadLength(offset);
        const std::uint64_t end = offset + length;
        cursor = std::copy_n("C0 ", 3, cursor);
        while (offset < end) {
            if (!flushIfFull()) {
                return false;
            }
            const Place place = Locate(offset);
            const std::uint8_t* bytes = chunks_[place.chunk].get() + place.at;
            const std::size_t room =
                (kTextPiece - static_cast<std::size_t>(cursor - text.get())) / 3 + 1;
            const std::size_t run = std::min<std::uint64_t>({end - offset, place.left, room});
            for (std::size_t i = 0; i < run; ++i) {
                std::memcpy(cursor, &kHexTriples[bytes[i]], 4);
                cursor += 3;
            }
            offset += run;
        }
        cursor = std::copy_n("C0\r\n", 4, cursor);
        if (!flushIfFull()) {
            return false;
        }
    }
    return cursor == text.get() ||
           sink({text.get(), static_cast<std::size_t>(cursor - text.get())});
}

std::string FrameLineList::Line(std::size_t index) const {
    std::string line = "C0 ";
    for (const std::uint8_t byte : Frame(index)) {
        line.push_back(kHexDigits[byte >> 4]);
        line.push_back(kHexDigits[byte & 0x0F]);
        line.push_back(' ');
    }
    return line + "C0";
}

std::vector<std::uint8_t> FrameLineList::Frame(std::size_t index) const {
    std::uint64_t offset = FrameStart(index);
    const std::uint64_t length = ReadLength(offset);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(length);
    for (std::uint64_t at = offset; at < offset + length; ++at) {
        bytes.push_back(ByteAt(at));
    }
    return bytes;
}

} // namespace tarvolin
