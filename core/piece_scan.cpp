#include "core/piece_scan.h"

#include "core/kiss_bytes.h"

#include <algorithm>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tarvolin {
namespace {

// Notes the offsets of the FENDs (up to kMostFends) and of the FESCs before the last FEND noted;
// returns how far FENDs were noted.
class Finder {
  public:
    Finder(PieceScan& scan, std::vector<std::uint32_t>& fescs)
        : fescs_(fescs), fends_(scan.fends.data()) {}

    // False once no more FENDs can be noted: the scan ends at the first one left out.
    bool Fends(std::size_t base, std::uint32_t mask) {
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
    void Fescs(std::size_t base, std::uint32_t mask) {
        for (; mask != 0; mask &= mask - 1) {
            fescs_.push_back(static_cast<std::uint32_t>(base) +
                             static_cast<std::uint32_t>(std::countr_zero(mask)));
        }
    }
    std::size_t Count() const { return count_; }
    std::size_t Covered(std::size_t size) const { return covered_ == 0 ? size : covered_; }

  private:
    std::vector<std::uint32_t>& fescs_;
    std::uint32_t* fends_;
    std::size_t count_ = 0;
    std::size_t covered_ = 0;
};

// Whole blocks of 32 bytes, two masks at a time; the rest byte by byte.
void FindFendsAndEscapes(std::span<const std::uint8_t> piece, Finder& finder) {
    std::size_t at = 0;
#ifdef __SSE2__
    const __m128i fend = _mm_set1_epi8(static_cast<char>(kFend));
    const __m128i fesc = _mm_set1_epi8(static_cast<char>(kFesc));
    for (; at + 32 <= piece.size(); at += 32) {
        const auto* block = reinterpret_cast<const __m128i*>(piece.data() + at);
        const __m128i low = _mm_loadu_si128(block);
        const __m128i high = _mm_loadu_si128(block + 1);
        const auto fends =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, fend))) |
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, fend))) << 16;
        const auto fescs =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, fesc))) |
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, fesc))) << 16;
        if (fescs != 0) {
            finder.Fescs(at, fescs);
        }
        if (!finder.Fends(at, fends)) {
            return;
        }
    }
#endif
    for (; at < piece.size(); ++at) {
        if (piece[at] == kFesc) {
            finder.Fescs(at, 1);
        } else if (piece[at] == kFend && !finder.Fends(at, 1)) {
            return;
        }
    }
}

} // namespace

void ScanPiece(std::span<const std::uint8_t> piece, PieceScan::Hash hash, PieceScan& scan) {
    scan.fends.resize(PieceScan::kMostFends);
    scan.fescs.clear();
    Finder finder(scan, scan.fescs);
    FindFendsAndEscapes(piece, finder);
    scan.fends.resize(finder.Count());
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
