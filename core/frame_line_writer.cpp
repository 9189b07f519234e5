#include "core/frame_line_writer.h"

#include "core/cpu_features.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#endif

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

#if defined(__x86_64__) && defined(__GNUC__)
#define TARVOLIN_HEX_SSSE3 1
// Sixteen bytes as "HH HH ... " (48 characters) in a few shuffles: each nibble picks its digit,
// the digit pairs are spread into triples and the blanks put between them.
[[gnu::target("ssse3")]] void HexTriples16(const std::uint8_t* bytes, char* out) {
    const __m128i digits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kHexDigits));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i high = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
    const __m128i low = _mm_shuffle_epi8(digits, _mm_and_si128(v, nibble));
    // -1 (top bit set) gives a zero byte, which the blank mask then fills in.
    const __m128i spreadFirst = _mm_setr_epi8(0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1, 8, 9, -1, 10);
    const __m128i spreadRest =
        _mm_setr_epi8(11, -1, 12, 13, -1, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i blanksFirst =
        _mm_setr_epi8(0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0);
    const __m128i blanksRest = _mm_setr_epi8(0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, 0, 0, 0, 0, 0, 0);
    for (const __m128i pairs : {_mm_unpacklo_epi8(high, low), _mm_unpackhi_epi8(high, low)}) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_or_si128(_mm_shuffle_epi8(pairs, spreadFirst), blanksFirst));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16),
                         _mm_or_si128(_mm_shuffle_epi8(pairs, spreadRest), blanksRest));
        out += 24;
    }
}
#endif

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
        std::size_t i = 0;
#ifdef TARVOLIN_HEX_SSSE3
        if (kCpuHasSsse3) {
            for (; i + 16 <= run; i += 16) {
                HexTriples16(bytes + i, cursor_);
                cursor_ += 48;
            }
        }
#endif
        for (; i < run; ++i) {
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
