#include "core/merge_filter.h"

#include "platform/large_memory.h"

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
// Frames kept without a frame memory stand one after another, each behind its length; a piece
// ends in kJump and a pointer to the next piece.
constexpr std::size_t kLengthSize = sizeof(std::uint64_t);
constexpr std::uint64_t kJump = UINT64_MAX;
constexpr std::size_t kJumpSize = kLengthSize + sizeof(const std::uint8_t*);
// With a frame memory, where the bytes of an empty frame "are": a remembered entry never has a
// null pointer.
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
    earliestTime_ = std::min(earliestTime_, record.time);
    latestTime_ = std::max(latestTime_, record.time);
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
    const std::size_t need = kLengthSize + bytes.size();
    if (need + kJumpSize > pieceLeft_) {
        const std::size_t size = std::max(need + kJumpSize, kBytePieceSize);
        bytePieces_.reserve(bytePieces_.size() + 1);
        auto piece = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        if (pieceFree_ != nullptr) {
            // The old piece ends in a pointer to the new one, so frames can be walked in order.
            const std::uint8_t* next = piece.get();
            std::memcpy(pieceFree_, &kJump, kLengthSize);
            std::memcpy(pieceFree_ + kLengthSize, &next, sizeof next);
        }
        bytePieces_.push_back(std::move(piece));
        pieceFree_ = bytePieces_.back().get();
        pieceLeft_ = size;
    }
    const std::uint64_t length = bytes.size();
    std::memcpy(pieceFree_, &length, kLengthSize);
    std::uint8_t* kept = pieceFree_ + kLengthSize;
    if (!bytes.empty()) {
        std::memcpy(kept, bytes.data(), bytes.size());
    }
    pieceFree_ += need;
    pieceLeft_ -= need;
    return kept;
}

bool MergeFilter::RepeatsExpectedFrame(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* at = expected_;
    if (at == nullptr || at == pieceFree_) {
        return false;
    }
    std::uint64_t length = 0;
    std::memcpy(&length, at, kLengthSize);
    if (length == kJump) {
        std::memcpy(&at, at + kLengthSize, sizeof at);
        if (at == pieceFree_) {
            return false;
        }
        std::memcpy(&length, at, kLengthSize);
    }
    if (length != bytes.size() ||
        (!bytes.empty() && std::memcmp(at + kLengthSize, bytes.data(), bytes.size()) != 0)) {
        return false;
    }
    expected_ = at + kLengthSize + bytes.size();
    return true;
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
    const std::size_t slots = std::max(kFirstFrameSlots, 2 * frameSlots_.size());
    std::vector<FrameEntry> old;
    old.reserve(slots);
    AdviseHugePages(old.data(), slots * sizeof(FrameEntry));
    old.resize(slots);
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
    // Logs that repeat frames mostly repeat them in the same order: the frame that followed the
    // last repeat is compared first, without a look-up.
    if (RepeatsExpectedFrame(bytes)) {
        ++framesDropped_;
        return false;
    }
    const std::uint64_t hash = frameHash_(bytes);
    if (!frameSlots_.empty()) {
        const std::size_t mask = frameSlots_.size() - 1;
        for (std::size_t at = static_cast<std::size_t>(hash) & mask;
             frameSlots_[at].bytes != nullptr; at = (at + 1) & mask) {
            const FrameEntry& entry = frameSlots_[at];
            if (entry.hash == hash && entry.length == bytes.size() &&
                (bytes.empty() || std::memcmp(entry.bytes, bytes.data(), bytes.size()) == 0)) {
                if (frameMemory_ == kRememberAllFrames) {
                    expected_ = entry.bytes + entry.length;
                }
                ++framesDropped_;
                return false;
            }
        }
    }
    if (frameMemory_ == kRememberAllFrames) {
        InsertEntry({hash, KeepBytes(bytes), bytes.size()});
        expected_ = nullptr;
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
