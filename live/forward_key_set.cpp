/*
 * Keeps 128-bit keys in one open-addressed table whose size is a power of two, starting at 1024
 * slots and doubling. A key's first probe is its high word masked to the table size, and later
 * probes take the following slots in turn. The all-zero pair marks a free slot, so the zero key is
 * tracked apart in hasZero_. Parse and Text turn keys into and out of 32 lower-case hex digits.
 */
#include "live/forward_key_set.h"

#include <algorithm>

namespace tarvolin {
namespace {

constexpr std::size_t kFirstSlots = 1024;

// Only lower-case hex is read; sixteen digits fill all 64 bits, so no shift loses a set digit.
std::optional<std::uint64_t> HexWord(std::string_view text) {
    std::uint64_t value = 0;
    for (const char c : text) {
        std::uint64_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint64_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint64_t>(c - 'a') + 10;
        } else {
            return std::nullopt;
        }
        value = value << 4 | digit;
    }
    return value;
}

// Whether a table of slots has room for one more key: it is kept at most three quarters full.
bool HasRoom(std::size_t slots, std::size_t keys) {
    // For example, 1024 slots take 768 keys: with 767 keys, (767+1)*4 = 3072 ≤ 3072, but with 768
    // there is no room.
    return (keys + 1) * 4 <= slots * 3;
}

} // namespace

std::optional<ForwardKeySet::Key> ForwardKeySet::Parse(std::string_view text) {
    if (text.size() != 32) {
        return std::nullopt;
    }
    const auto high = HexWord(text.substr(0, 16));
    const auto low = HexWord(text.substr(16));
    if (!high || !low) {
        return std::nullopt;
    }
    return Key{*high, *low};
}

std::string ForwardKeySet::Text(Key key) {
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[static_cast<std::size_t>(15 - i)] = "0123456789abcdef"[(key.high >> (4 * i)) & 0xF];
        text[static_cast<std::size_t>(31 - i)] = "0123456789abcdef"[(key.low >> (4 * i)) & 0xF];
    }
    return text;
}

void ForwardKeySet::Reserve(std::size_t count) {
    std::size_t slots = std::max(kFirstSlots, slots_.size());
    // For example, a count of 1000 needs 1001*4 = 4004 ≤ slots*3, so 1024 slots become 2048; the
    // table never shrinks.
    while (!HasRoom(slots, count)) {
        slots *= 2;
    }
    if (slots != slots_.size()) {
        Grow(slots);
    }
}

std::size_t ForwardKeySet::Place(Key key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(key.high) & mask;
    // The loop ends because the load limit always leaves a free slot.
    while (slots_[at] != Key{} && slots_[at] != key) {
        at = (at + 1) & mask;
    }
    return at;
}

void ForwardKeySet::Grow(std::size_t slots) {
    std::vector<Key> old(slots, Key{});
    old.swap(slots_);
    for (const Key& key : old) {
        if (key != Key{}) {
            slots_[Place(key)] = key;
        }
    }
}

bool ForwardKeySet::Insert(Key key) {
    if (key == Key{}) {
        const bool added = !hasZero_;
        hasZero_ = true;
        size_ += added ? 1 : 0;
        return added;
    }
    if (slots_.empty() || !HasRoom(slots_.size(), size_)) {
        Grow(slots_.empty() ? kFirstSlots : slots_.size() * 2);
    }
    Key& slot = slots_[Place(key)];
    if (slot == key) {
        return false;
    }
    slot = key;
    ++size_;
    return true;
}

bool ForwardKeySet::Contains(Key key) const {
    if (key == Key{}) {
        return hasZero_;
    }
    return !slots_.empty() && slots_[Place(key)] == key;
}

} // namespace tarvolin
