#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvolin {

// What a look over one piece of a KISS log found, on the thread that read it, so that the thread
// that handles its frames need not look again: where its FENDs are, and for each stretch between
// two FENDs (a frame's escaped content, command byte first) whether it holds a FESC and, when
// asked, the hash of its bytes after the command byte.
struct PieceScan {
    // FENDs noted at most: a piece of nothing but FENDs would otherwise need 13 MiB of notes.
    static constexpr std::size_t kMostFends = std::size_t{1} << 16;
    using Hash = std::uint64_t (*)(std::span<const std::uint8_t> bytes);

    std::vector<std::uint32_t> fends; // offsets in the piece, in order
    // For stretch i, from fends[i] + 1 up to fends[i + 1].
    std::vector<std::uint8_t> escaped;
    std::vector<std::uint64_t> hashes; // empty when no hash was asked for
    std::vector<std::uint32_t> fescs;  // offsets of the FESCs
    std::vector<std::uint32_t> found;  // room for the FENDs while they are looked for
    // Every FEND before this offset is in fends (the piece's size, unless kMostFends ran out).
    std::size_t covered = 0;
};

void ScanPiece(std::span<const std::uint8_t> piece, PieceScan::Hash hash, PieceScan& scan);

// A frame handed on with the stretch of a scanned piece that holds it, or none.
struct ScannedFrame {
    const PieceScan* scan = nullptr;
    std::size_t stretch = 0;

    bool Known() const { return scan != nullptr; }
    bool Escaped() const { return scan->escaped[stretch] != 0; }
    // Its hash, when the scan hashed its stretches.
    std::optional<std::uint64_t> Hash() const {
        return Known() && stretch < scan->hashes.size() ? std::optional(scan->hashes[stretch])
                                                        : std::nullopt;
    }
    // The hash of the stretch `ahead` stretches on, for fetching what it needs early; 0 past the
    // piece's end.
    std::uint64_t HashAhead(std::size_t ahead) const {
        return stretch + ahead < scan->hashes.size() ? scan->hashes[stretch + ahead] : 0;
    }
};

} // namespace tarvolin
