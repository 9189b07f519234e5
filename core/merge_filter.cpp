#include "core/merge_filter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tarvolin {
namespace {

// FNV-1a over 64-bit words: records are compared whole after it, so it only spreads them.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
    return (hash ^ value) * kFnvPrime;
}

std::uint64_t RecordHash(const TlmRecord& record) {
    std::uint64_t hash = Mix(kFnvOffset, static_cast<std::uint32_t>(record.time));
    for (const auto& value : record.values) {
        hash = Mix(hash, value ? std::bit_cast<std::uint64_t>(*value) : 0x7FF8DEADull);
    }
    return hash;
}

bool SameSample(const TlmRecord& a, const TlmRecord& b) {
    return a.time == b.time && a.values == b.values;
}

constexpr std::size_t kFirstFrameSlots = 1024;
constexpr std::size_t kBytePieceSize = std::size_t{4} << 20;
// Where the bytes of an empty frame "are": a remembered entry never has a null pointer.
constexpr std::uint8_t kNoBytes = 0;

} // namespace

std::uint64_t MergeFilter::DefaultFrameHash(std::span<const std::uint8_t> bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

MergeFilter::MergeFilter(std::size_t frameMemory, FrameHash frameHash)
    : frameMemory_(frameMemory == 0 ? 1 : frameMemory),
      frameHash_(frameHash != nullptr ? frameHash : &DefaultFrameHash) {}
MergeFilter::MergeFilter(MergeFilter&&) noexcept = default;
MergeFilter& MergeFilter::operator=(MergeFilter&&) noexcept = default;
MergeFilter::~MergeFilter() = default;

bool MergeFilter::KeepRecord(const TlmRecord& record, std::int32_t slot, const RecordTable& table) {
    if (HoldsRecord(record, table)) {
        ++recordsDropped_;
        return false;
    }
    slotsByHash_.emplace(RecordHash(record), slot);
    if (!slotByTime_.emplace(record.time, slot).second) {
        ++conflicts_;
    }
    const std::size_t bit = TimeBit(record.time);
    timeBits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    return true;
}

bool MergeFilter::HoldsRecord(const TlmRecord& record, const RecordTable& table) const {
    // Most samples are new: no record of their time, and no need to hash their values.
    if (!MayHoldTime(record.time) || !slotByTime_.contains(record.time)) {
        return false;
    }
    const auto [first, last] = slotsByHash_.equal_range(RecordHash(record));
    return std::any_of(first, last, [&](const auto& entry) {
        return SameSample(table.Slot(entry.second), record);
    });
}

const std::uint8_t* MergeFilter::KeepBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return &kNoBytes;
    }
    if (bytes.size() > pieceLeft_) {
        const std::size_t size = std::max(bytes.size(), kBytePieceSize);
        bytePieces_.reserve(bytePieces_.size() + 1);
        bytePieces_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(size));
        pieceFree_ = bytePieces_.back().get();
        pieceLeft_ = size;
    }
    std::uint8_t* kept = pieceFree_;
    std::memcpy(kept, bytes.data(), bytes.size());
    pieceFree_ += bytes.size();
    pieceLeft_ -= bytes.size();
    return kept;
}

void MergeFilter::InsertEntry(const FrameEntry& entry) {
    if (2 * (frameCount_ + 1) > frameSlots_.size()) {
        GrowFrameSlots();
    }
    const std::size_t mask = frameSlots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(entry.hash) & mask;
    while (frameSlots_[at].bytes != nullptr) {
        at = (at + 1) & mask;
    }
    frameSlots_[at] = entry;
    ++frameCount_;
}

void MergeFilter::GrowFrameSlots() {
    decltype(frameSlots_) old(std::max(kFirstFrameSlots, 2 * frameSlots_.size()));
    old.swap(frameSlots_);
    frameCount_ = 0;
    for (const FrameEntry& entry : old) {
        if (entry.bytes != nullptr) {
            InsertEntry(entry);
        }
    }
}

void MergeFilter::EraseEntry(const FrameEntry& entry) {
    const std::size_t mask = frameSlots_.size() - 1;
    std::size_t hole = static_cast<std::size_t>(entry.hash) & mask;
    while (frameSlots_[hole].bytes != entry.bytes) {
        hole = (hole + 1) & mask;
    }
    // Entries after the hole that would no longer be found move back into it.
    for (std::size_t next = (hole + 1) & mask; frameSlots_[next].bytes != nullptr;
         next = (next + 1) & mask) {
        const std::size_t home = static_cast<std::size_t>(frameSlots_[next].hash) & mask;
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            frameSlots_[hole] = frameSlots_[next];
            hole = next;
        }
    }
    frameSlots_[hole] = FrameEntry{};
    --frameCount_;
}

bool MergeFilter::KeepFrame(std::span<const std::uint8_t> content) {
    const auto bytes = content.empty() ? content : content.subspan(1);
    const std::uint64_t hash = frameHash_(bytes);
    if (!frameSlots_.empty()) {
        const std::size_t mask = frameSlots_.size() - 1;
        for (std::size_t at = static_cast<std::size_t>(hash) & mask;
             frameSlots_[at].bytes != nullptr; at = (at + 1) & mask) {
            const FrameEntry& entry = frameSlots_[at];
            if (entry.hash == hash && entry.length == bytes.size() &&
                (bytes.empty() || std::memcmp(entry.bytes, bytes.data(), bytes.size()) == 0)) {
                ++framesDropped_;
                return false;
            }
        }
    }
    if (frameMemory_ == kRememberAllFrames) {
        InsertEntry({hash, KeepBytes(bytes), bytes.size()});
        return true;
    }
    std::size_t place = frameOrder_.size();
    if (frameOrder_.size() < frameMemory_) {
        frameOrder_.emplace_back();
        frameOrderBytes_.emplace_back();
    } else {
        place = oldestFrame_;
        EraseEntry(frameOrder_[place]);
        oldestFrame_ = (oldestFrame_ + 1) % frameMemory_;
    }
    std::vector<std::uint8_t>& kept = frameOrderBytes_[place];
    kept.assign(bytes.begin(), bytes.end());
    frameOrder_[place] = {hash, kept.empty() ? &kNoBytes : kept.data(), bytes.size()};
    InsertEntry(frameOrder_[place]);
    return true;
}

} // namespace tarvolin
