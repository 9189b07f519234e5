/*
 * Stores each appended frame as its length in seven-bit groups followed by its raw bytes, packed
 * end to end into one logical byte stream that Put spreads over the chunks. Locate turns a stream
 * offset into a chunk, an offset inside it and the bytes left there. Append writes the length and
 * the bytes through Put and records in index_ where every kIndexStep-th frame starts, so
 * FrameStart skips at most kIndexStep − 1 frames from the nearest entry. WriteLines walks the
 * stream from offset zero, handing each frame to a FrameLineWriter in runs that stop at chunk
 * ends, while Line and Frame read one frame byte by byte.
 */
#include "core/frame_line_list.h"

#include "core/frame_line_writer.h"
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
constexpr std::size_t kChunkAlignment = kHugePageSize;

struct Place {
    std::size_t chunk;
    std::size_t at;   // offset inside the chunk
    std::size_t left; // bytes from there to the chunk's end
};

// Chunk 0 is the small first chunk and every later chunk is kChunkSize long, so an offset past the
// first chunk is split by plain division; for example 256 KiB + 5 MiB gives rest 5 MiB, chunk 2,
// at 1 MiB and left 3 MiB.
Place Locate(std::uint64_t offset) {
    if (offset < kFirstChunkSize) {
        return {0, static_cast<std::size_t>(offset),
                kFirstChunkSize - static_cast<std::size_t>(offset)};
    }
    const std::uint64_t rest = offset - kFirstChunkSize;
    const auto at = static_cast<std::size_t>(rest % kChunkSize);
    return {static_cast<std::size_t>(1 + rest / kChunkSize), at, kChunkSize - at};
}
// An index entry every 4096 frames keeps index_ small while bounding the lengths FrameStart has to
// read.
constexpr std::size_t kIndexStep = 4096;

constexpr char kHexDigits[] = "0123456789ABCDEF";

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
        // used_ points one past the last stored byte, so it lands in a chunk not yet allocated
        // exactly when the previous chunk is full.
        if (place.chunk == chunks_.size()) {
            // Reserving first means a failure to grow the vector happens before the memory is
            // allocated, and emplace_back after it cannot throw, so the new chunk is never lost
            // unowned.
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
    // The entry is pushed before the frame is written and popped again if writing fails, so index_
    // keeps one entry per started block of kIndexStep frames.
    if (count_ % kIndexStep == 0) {
        index_.push_back(used_);
    }
    // The length as seven bits a byte, lowest first, the top bit set on all but the last.
    std::uint8_t length[10];
    std::size_t lengthBytes = 0;
    // For a 300-byte frame: 300 & 0x7F is 0x2C, sent as 0xAC since more follows; 300 >> 7 is 2,
    // sent as 0x02 and ending the loop. Ten bytes cover any 64-bit length; a zero length takes one
    // byte.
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
        // Chunks allocated by the failed Put are kept and reused by the next Append; bytes already
        // copied past used_ are simply overwritten later.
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
    // For index 5000 the walk starts at index_[1], the start of frame 4096, and skips 904 frames
    // by adding each length to the offset.
    std::uint64_t offset = index_[index / kIndexStep];
    for (std::size_t skip = index % kIndexStep; skip > 0; --skip) {
        offset += ReadLength(offset);
    }
    return offset;
}

bool FrameLineList::WriteLines(const std::function<bool(std::string_view piece)>& sink) const {
    FrameLineWriter writer(sink);
    std::uint64_t offset = 0;
    for (std::size_t frame = 0; frame < count_; ++frame) {
        const std::uint64_t length = ReadLength(offset);
        const std::uint64_t end = offset + length;
        if (!writer.BeginLine()) {
            return false;
        }
        while (offset < end) {
            const Place place = Locate(offset);
            // A frame may cross a chunk boundary, so it is handed on in runs no longer than the
            // bytes left in the current chunk.
            const std::size_t run = std::min<std::uint64_t>(end - offset, place.left);
            if (!writer.Bytes({chunks_[place.chunk].get() + place.at, run})) {
                return false;
            }
            offset += run;
        }
        if (!writer.EndLine()) {
            return false;
        }
    }
    return writer.Flush();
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
