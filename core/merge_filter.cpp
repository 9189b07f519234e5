#include "core/merge_filter.h"

#include <bit>
#include <cstring>

namespace tarvolin {
namespace {

// FNV-1a over 64-bit words and bytes: fast, and plenty for telling frames and records apart.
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

} // namespace

bool MergeFilter::KeepRecord(const TlmRecord& record, std::int32_t slot, const RecordTable& table) {
    const std::uint64_t hash = RecordHash(record);
    const auto [first, last] = slotsByHash_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (SameSample(table.Slot(it->second), record)) {
            ++recordsDropped_;
            return false;
        }
    }
    slotsByHash_.emplace(hash, slot);
    if (!slotByTime_.emplace(record.time, slot).second) {
        ++conflicts_;
    }
    return true;
}

bool MergeFilter::KeepFrame(std::span<const std::uint8_t> content) {
    const auto bytes = content.empty() ? content : content.subspan(1);
    std::uint64_t hash = kFnvOffset;
    for (const std::uint8_t byte : bytes) {
        hash = Mix(hash, byte);
    }
    const FrameKey key{hash, bytes.size()};
    if (!frames_.insert(key).second) {
        ++framesDropped_;
        return false;
    }
    if (frameMemory_ == kRememberAllFrames) {
        return true;
    }
    if (frameOrder_.size() < frameMemory_) {
        frameOrder_.push_back(key);
    } else {
        frames_.erase(frameOrder_[oldestFrame_]);
        frameOrder_[oldestFrame_] = key;
        oldestFrame_ = (oldestFrame_ + 1) % frameMemory_;
    }
    return true;
}

} // namespace tarvolin
