#include "core/piece_scan.h"

#include "core/cpu_features.h"
#include "core/kiss_bytes.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvolin {
namespace {

// Notes the offsets of the FENDs (up to kMostFends) and of the FESCs before the first FEND left
// out.
class Finder {
  public:
    explicit Finder(PieceScan& scan) : scan_(scan), fends_(scan.found.data()) {}

    // False once no more FENDs can be noted: the scan ends at the first one left out.
    bool Fends(std::size_t base, std::uint64_t mask) {
        for (; mask != 0; mask &= mask - 1) {
            if (count_ == PieceScan::kMostFends) {
                covered_ = base + static_cast<std::size_t>(std::countr_zero(mask));
                return false;
            }
            fends_[count_++] = static_cast<std::uint32_t>(base) +
                               static_cast<std::uint32_t>(std::countr_zero(mask));
        }
        return true;
    }
    // One block from `base`: the bits of its FESCs and of its FENDs. False as Fends.
    bool Block(std::size_t base, std::uint64_t fescs, std::uint64_t fends) {
        if (fescs != 0) {
            Fescs(base, fescs);
        }
        return Fends(base, fends);
    }
    void Fescs(std::size_t base, std::uint64_t mask) {
        for (; mask != 0; mask &= mask - 1) {
            scan_.fescs.push_back(static_cast<std::uint32_t>(base) +
                                  static_cast<std::uint32_t>(std::countr_zero(mask)));
        }
    }
    std::size_t Count() const { return count_; }
    std::size_t Covered(std::size_t size) const { return covered_ == 0 ? size : covered_; }

  private:
    PieceScan& scan_;
    std::uint32_t* fends_;
    std::size_t count_ = 0;
    std::size_t covered_ = 0;
};

#if defined(__x86_64__) && defined(__GNUC__)
#define TARVOLIN_SCAN_AVX2 1
[[gnu::target("avx2")]] std::uint64_t Matches64(__m256i low, __m256i high, __m256i byte) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, byte))) |
           std::uint64_t{
               static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, byte)))}
               << 32;
}

// The same as the SSE2 blocks below, 64 bytes a step.
[[gnu::target("avx2")]] bool FindInBlocksAvx2(std::span<const std::uint8_t> piece, std::size_t& at,
                                              Finder& finder) {
    const __m256i fend = _mm256_set1_epi8(static_cast<char>(kFend));
    const __m256i fesc = _mm256_set1_epi8(static_cast<char>(kFesc));
    for (; at + 64 <= piece.size(); at += 64) {
        const auto* block = reinterpret_cast<const __m256i*>(piece.data() + at);
        const __m256i low = _mm256_loadu_si256(block);
        const __m256i high = _mm256_loadu_si256(block + 1);
        if (!finder.Block(at, Matches64(low, high, fesc), Matches64(low, high, fend))) {
            return false;
        }
    }
    return true;
}
#endif

// Whole blocks of 32 bytes, two masks at a time; the rest byte by byte. False when the FENDs
// noted ran out.
bool FindFendsAndEscapes(std::span<const std::uint8_t> piece, Finder& finder) {
    std::size_t at = 0;
#ifdef TARVOLIN_SCAN_AVX2
    if (kCpuHasAvx2 && !FindInBlocksAvx2(piece, at, finder)) {
        return false;
    }
#endif
#ifdef __SSE2__
    const __m128i fend = _mm_set1_epi8(static_cast<char>(kFend));
    const __m128i fesc = _mm_set1_epi8(static_cast<char>(kFesc));
    for (; at + 32 <= piece.size(); at += 32) {
        const auto* block = reinterpret_cast<const __m128i*>(piece.data() + at);
        const __m128i low = _mm_loadu_si128(block);
        const __m128i high = _mm_loadu_si128(block + 1);
        const auto matches = [&](__m128i byte) {
            return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, byte))) |
                   static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, byte))) << 16;
        };
        if (!finder.Block(at, matches(fesc), matches(fend))) {
            return false;
        }
    }
#endif
    for (; at < piece.size(); ++at) {
        if (piece[at] == kFesc) {
            finder.Fescs(at, 1);
        } else if (piece[at] == kFend && !finder.Fends(at, 1)) {
            return false;
        }
    }
    return true;
}

} // namespace

void ScanPiece(std::span<const std::uint8_t> piece, PieceScan::Hash hash, PieceScan& scan) {
    scan.found.resize(PieceScan::kMostFends); // once: it keeps its size
    scan.fescs.clear();
    Finder finder(scan);
    FindFendsAndEscapes(piece, finder);
    scan.fends.assign(scan.found.begin(),
                      scan.found.begin() + static_cast<std::ptrdiff_t>(finder.Count()));
    scan.covered = finder.Covered(piece.size());
    const std::size_t stretches = scan.fends.empty() ? 0 : scan.fends.size() - 1;
    scan.escaped.assign(stretches, 0);
    // Each FESC marks the stretch it falls in; both lists are in order.
    std::size_t stretch = 0;
    for (const std::uint32_t fesc : scan.fescs) {
        while (stretch < stretches && scan.fends[stretch + 1] < fesc) {
            ++stretch;
        }
        if (stretch == stretches) {
            break;
        }
        if (scan.fends[stretch] < fesc) {
            scan.escaped[stretch] = 1;
        }
    }
    scan.hashes.clear();
    if (hash == nullptr) {
        return;
    }
    scan.hashes.resize(stretches);
    for (std::size_t i = 0; i < stretches; ++i) {
        const std::size_t start = scan.fends[i] + std::size_t{1};
        const std::size_t length = scan.fends[i + 1] - start;
        // The command byte (first) only names the port: it is not part of what is compared.
        scan.hashes[i] =
            hash(length == 0 ? piece.subspan(start, 0) : piece.subspan(start + 1, length - 1));
    }
}

} // namespace tarvolin
