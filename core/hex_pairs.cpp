/*
 * Decodes count hex digit pairs into bytes, where stride 2 means pairs side by side and stride 3
 * means each pair is followed by a blank that must be present. DecodeHexPairs first runs an AVX2
 * loop over blocks of 32 pairs when the CPU has it, then a 16-pair SSE2 or SSSE3 loop over the
 * blocks left, then the scalar DecodeHexPairsOneByOne over the remaining tail. The vector loops
 * never branch on the text: each ORs every invalid lane into a bad mask and reports it once
 * through good. The text must hold stride × count characters, and on a false result out may
 * already be partly written.
 */
#include "core/hex_pairs.h"

#include "core/cpu_features.h"

#include <array>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Only x86-64 builds with a GCC-compatible compiler get the vector paths; elsewhere every pair
// goes through the scalar loop.
#define TARVOLIN_HEX_SIMD 1
#endif

namespace tarvolin {
namespace {

// For each character its value as a hex digit, or kNotHex.
constexpr std::uint8_t kNotHex = 0x10;
// Valid values are 0..15, so kNotHex is the only entry with bit 0x10 set, which lets the scalar
// loop detect any bad character by ORing all values together and testing that bit once at the end.
constexpr std::array<std::uint8_t, 256> MakeHexValues() {
    std::array<std::uint8_t, 256> values{};
    for (std::size_t c = 0; c < values.size(); ++c) {
        const int value = HexDigitValue(static_cast<char>(c));
        values[c] = value < 0 ? kNotHex : static_cast<std::uint8_t>(value);
    }
    return values;
}
constexpr auto kHexValues = MakeHexValues();

bool DecodeHexPairsOneByOne(const char* text, std::size_t stride, std::size_t count,
                            std::uint8_t* out) {
    std::uint8_t wrong = 0;
    bool blanks = true;
    for (std::size_t i = 0; i < count; ++i, text += stride) {
        const std::uint8_t high = kHexValues[static_cast<unsigned char>(text[0])];
        const std::uint8_t low = kHexValues[static_cast<unsigned char>(text[1])];
        wrong |= high | low;
        // A bad digit yields a garbage byte here, but the whole call then returns false.
        out[i] = static_cast<std::uint8_t>(high << 4 | low);
        // With stride 2 the third character belongs to the next pair, so blanks are checked only
        // for stride 3.
        if (stride == 3) {
            blanks &= text[2] == ' ';
        }
    }
    return (wrong & kNotHex) == 0 && blanks;
}

#ifdef TARVOLIN_HEX_SIMD
// Sixteen characters' values as hex digits; `bad` gains every lane that holds no hex digit.
// Letters are told by their lower-case form: c | 0x20 is 'a'..'f' for 'A'..'F' and 'a'..'f' only.
inline __m128i HexNibbles(__m128i chars, __m128i& bad) {
    // Subtracting '0' wraps characters below it to large unsigned values, so min(digit, 9) equals
    // digit only for '0'..'9'; for example '/' becomes 0xFF and fails.
    const __m128i digit = _mm_sub_epi8(chars, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    // Setting bit 0x20 folds 'A'..'F' onto 'a'..'f'; for 'C' it gives 'c', and 'c' − 'a' = 2, to
    // which 10 is added for the value 12.
    const __m128i letter =
        _mm_sub_epi8(_mm_or_si128(chars, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    // XOR with all ones inverts the mask, so a lane that is neither digit nor letter becomes all
    // ones in bad; its returned value is zero.
    bad = _mm_or_si128(bad, _mm_xor_si128(_mm_or_si128(isDigit, isLetter), _mm_set1_epi8(-1)));
    return _mm_or_si128(_mm_and_si128(isDigit, digit),
                        _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}

// Pairs side by side ("0041..."): 32 characters give 16 bytes. Plain SSE2, which every x86-64
// processor has.
std::size_t DecodeAdjacentPairs(const char* text, std::size_t count, std::uint8_t* out,
                                bool& good) {
    __m128i bad = _mm_setzero_si128();
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    std::size_t done = 0;
    // Only whole blocks of 16 pairs are done here; the return value tells the caller where the
    // tail starts.
    for (; done + 16 <= count; done += 16, text += 32) {
        const __m128i first =
            HexNibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)), bad);
        const __m128i second =
            HexNibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16)), bad);
        // In each 16-bit lane the first digit is the low byte: (first << 4) | second.
        const auto join = [&](__m128i nibbles) {
            // The text "4A" loads with '4' in the low byte, giving nibbles 0x0A04; the masked low
            // byte shifted by 4 is 0x0040, the high byte shifted down is 0x000A, joined 0x004A,
            // which the unsigned pack keeps since it is below 256.
            return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(nibbles, lowByte), 4),
                                _mm_srli_epi16(nibbles, 8));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done),
                         _mm_packus_epi16(join(first), join(second)));
    }
    // movemask collects the top bit of every byte, which is set in each bad lane since those lanes
    // are all ones.
    good = _mm_movemask_epi8(bad) == 0;
    return done;
}

// The same with AVX2, 32 characters a vector: 64 characters give 32 bytes.
[[gnu::target("avx2")]] inline __m256i HexNibbles32(__m256i chars, __m256i& bad) {
    const __m256i digit = _mm256_sub_epi8(chars, _mm256_set1_epi8('0'));
    const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
    const __m256i letter =
        _mm256_sub_epi8(_mm256_or_si256(chars, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    const __m256i isLetter =
        _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter);
    bad = _mm256_or_si256(
        bad, _mm256_xor_si256(_mm256_or_si256(isDigit, isLetter), _mm256_set1_epi8(-1)));
    return _mm256_or_si256(
        _mm256_and_si256(isDigit, digit),
        _mm256_and_si256(isLetter, _mm256_add_epi8(letter, _mm256_set1_epi8(10))));
}

// In each 16-bit lane the first digit is the low byte: (first << 4) | second.
[[gnu::target("avx2")]] inline __m256i JoinNibbles32(__m256i nibbles) {
    return _mm256_or_si256(
        _mm256_slli_epi16(_mm256_and_si256(nibbles, _mm256_set1_epi16(0x00FF)), 4),
        _mm256_srli_epi16(nibbles, 8));
}

[[gnu::target("avx2")]] std::size_t DecodeAdjacentPairsAvx2(const char* text, std::size_t count,
                                                            std::uint8_t* out, bool& good) {
    __m256i bad = _mm256_setzero_si256();
    std::size_t done = 0;
    for (; done + 32 <= count; done += 32, text += 64) {
        const __m256i first =
            HexNibbles32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text)), bad);
        const __m256i second =
            HexNibbles32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 32)), bad);
        // Packing works within each half: the quarters come out as first's low, second's low,
        // first's high, second's high, and are put back in order.
        const __m256i packed = _mm256_packus_epi16(JoinNibbles32(first), JoinNibbles32(second));
        // 0xD8 selects quarters 0, 2, 1, 3, undoing the per-half interleave of the pack.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done),
                            _mm256_permute4x64_epi64(packed, 0xD8));
    }
    good = _mm256_movemask_epi8(bad) == 0;
    return done;
}

[[gnu::target("ssse3")]] inline __m128i Gather(__m128i a, __m128i b, __m128i c, __m128i fromA,
                                               __m128i fromB, __m128i fromC) {
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, fromA), _mm_shuffle_epi8(b, fromB)),
                        _mm_shuffle_epi8(c, fromC));
}

// Pairs each followed by a blank ("00 41 ..."): 48 characters give 16 bytes. The first digits,
// the second digits and the blanks are gathered from the three vectors by byte shuffles, with
// these masks (-1 takes nothing).
struct SpacedPairMasks {
    __m128i firstFromA, firstFromB, firstFromC;
    __m128i secondFromA, secondFromB, secondFromC;
    __m128i blankFromA, blankFromB, blankFromC;
};

SpacedPairMasks MakeSpacedPairMasks() {
    // For 16 pairs the first digit of pair i is character 3i, the second 3i + 1 and the blank 3i +
    // 2; a holds characters 0..15, b 16..31 and c 32..47. For example pair 6's first digit is
    // character 18, which is b[2], the seventh entry of firstFromB.
    return {_mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
            _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1),
            _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13),
            _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
            _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1),
            _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14),
            _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
            _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1),
            _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15)};
}

[[gnu::target("ssse3")]] std::size_t DecodeSpacedPairs(const char* text, std::size_t count,
                                                       std::uint8_t* out, bool& good) {
    const SpacedPairMasks m = MakeSpacedPairMasks();
    __m128i bad = _mm_setzero_si128();
    std::size_t done = 0;
    // Each step consumes exactly 48 characters, so the three loads never read past the last full
    // block of pairs and blanks.
    for (; done + 16 <= count; done += 16, text += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 32));
        const __m128i first =
            HexNibbles(Gather(a, b, c, m.firstFromA, m.firstFromB, m.firstFromC), bad);
        const __m128i second =
            HexNibbles(Gather(a, b, c, m.secondFromA, m.secondFromB, m.secondFromC), bad);
        const __m128i blanks = Gather(a, b, c, m.blankFromA, m.blankFromB, m.blankFromC);
        // A lane whose gathered character is not a blank is marked bad, as are the bad digits.
        bad = _mm_or_si128(
            bad, _mm_xor_si128(_mm_cmpeq_epi8(blanks, _mm_set1_epi8(' ')), _mm_set1_epi8(-1)));
        // Each nibble is below 16, so a 16-bit shift moves none into its neighbour.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done),
                         _mm_or_si128(_mm_slli_epi16(first, 4), second));
    }
    good = _mm_movemask_epi8(bad) == 0;
    return done;
}

// Byte shuffles stay within each half of an AVX2 vector, so each half takes a run of 48
// characters of its own: 96 characters give 32 bytes.
[[gnu::target("avx2")]] inline __m256i LoadHalves(const char* low, const char* high) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

[[gnu::target("avx2")]] inline __m256i Gather32(__m256i a, __m256i b, __m256i c, __m128i fromA,
                                                __m128i fromB, __m128i fromC) {
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_shuffle_epi8(a, _mm256_broadcastsi128_si256(fromA)),
                        _mm256_shuffle_epi8(b, _mm256_broadcastsi128_si256(fromB))),
        _mm256_shuffle_epi8(c, _mm256_broadcastsi128_si256(fromC)));
}

[[gnu::target("avx2")]] std::size_t DecodeSpacedPairsAvx2(const char* text, std::size_t count,
                                                          std::uint8_t* out, bool& good) {
    const SpacedPairMasks m = MakeSpacedPairMasks();
    __m256i bad = _mm256_setzero_si256();
    std::size_t done = 0;
    for (; done + 32 <= count; done += 32, text += 96) {
        // a holds characters 0..15 and 48..63, so the low half sees the first 48-character block
        // and the high half the second, and the 16-pair masks broadcast to both halves apply
        // unchanged.
        const __m256i a = LoadHalves(text, text + 48);
        const __m256i b = LoadHalves(text + 16, text + 64);
        const __m256i c = LoadHalves(text + 32, text + 80);
        const __m256i first =
            HexNibbles32(Gather32(a, b, c, m.firstFromA, m.firstFromB, m.firstFromC), bad);
        const __m256i second =
            HexNibbles32(Gather32(a, b, c, m.secondFromA, m.secondFromB, m.secondFromC), bad);
        const __m256i blanks = Gather32(a, b, c, m.blankFromA, m.blankFromB, m.blankFromC);
        bad =
            _mm256_or_si256(bad, _mm256_xor_si256(_mm256_cmpeq_epi8(blanks, _mm256_set1_epi8(' ')),
                                                  _mm256_set1_epi8(-1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done),
                            _mm256_or_si256(_mm256_slli_epi16(first, 4), second));
    }
    good = _mm256_movemask_epi8(bad) == 0;
    return done;
}
#endif

} // namespace

bool DecodeHexPairs(const char* text, std::size_t stride, std::size_t count, std::uint8_t* out) {
    std::size_t done = 0;
#ifdef TARVOLIN_HEX_SIMD
    bool good = true;
    // Adjacent pairs need only SSE2, so this path runs on every x86-64 CPU; with count 50 and
    // AVX2, 32 pairs go through AVX2, 16 through SSE2 and 2 through the scalar loop.
    if (stride == 2) {
        if (kCpuHasAvx2) {
            done = DecodeAdjacentPairsAvx2(text, count, out, good);
        }
        // A second flag is needed because the 16-pair routine overwrites its good argument, which
        // would otherwise erase a failure from the AVX2 pass.
        bool rest = true;
        done += DecodeAdjacentPairs(text + 2 * done, count - done, out + done, rest);
        good = good && rest;
    } else if (stride == 3 && kCpuHasSsse3) {
        if (kCpuHasAvx2) {
            done = DecodeSpacedPairsAvx2(text, count, out, good);
        }
        bool rest = true;
        done += DecodeSpacedPairs(text + 3 * done, count - done, out + done, rest);
        good = good && rest;
    }
    // A bad lane already decides the result, so the scalar tail is skipped.
    if (!good) {
        return false;
    }
#endif
    return DecodeHexPairsOneByOne(text + stride * done, stride, count - done, out + done);
}

} // namespace tarvolin
