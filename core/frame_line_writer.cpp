#include "core/frame_line_writer.h"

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

// Room beyond a full piece for the longest step that can follow it (a line's start or end, and
// the spare fourth byte of a hex triple).
constexpr std::size_t kSpare = 16;

} // namespace

FrameLineWriter::FrameLineWriter(Sink sink)
    : sink_(std::move(sink)), text_(std::make_unique_for_overwrite<char[]>(kPieceSize + kSpare)),
      cursor_(text_.get()) {}

FrameLineWriter::~FrameLineWriter() = default;

bool FrameLineWriter::Flush() {
    if (ok_ && cursor_ != text_.get()) {
        ok_ = sink_({text_.get(), static_cast<std::size_t>(cursor_ - text_.get())});
    }
    cursor_ = text_.get();
    return ok_;
}

bool FrameLineWriter::FlushIfFull() {
    return static_cast<std::size_t>(cursor_ - text_.get()) < kPieceSize ? ok_ : Flush();
}

bool FrameLineWriter::BeginLine() {
    cursor_ = std::copy_n("C0 ", 3, cursor_);
    return FlushIfFull();
}

bool FrameLineWriter::Bytes(std::span<const std::uint8_t> raw) {
    const std::uint8_t* bytes = raw.data();
    std::size_t left = raw.size();
    while (left > 0 && ok_) {
        const std::size_t room =
            (kPieceSize - static_cast<std::size_t>(cursor_ - text_.get())) / 3 + 1;
        const std::size_t run = std::min(left, room);
        for (std::size_t i = 0; i < run; ++i) {
            std::memcpy(cursor_, &kHexTriples[bytes[i]], 4);
            cursor_ += 3;
        }
        bytes += run;
        left -= run;
        FlushIfFull();
    }
    return ok_;
}

bool FrameLineWriter::EndLine() {
    cursor_ = std::copy_n("C0\r\n", 4, cursor_);
    return FlushIfFull();
}

} // namespace tarvolin
