#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolin {

// The keys of a forwarding ledger (ForwardKey's 128-bit hashes) as two words each in one open
// table: 16 bytes a key and a table at most about twice that, where a set of strings took some
// 160 bytes a key. As the keys are hashes, their first word places them.
class ForwardKeySet {
  public:
    struct Key {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        bool operator==(const Key&) const = default;
    };

    // The key of a line of 32 lower-case hex digits; std::nullopt for anything else.
    static std::optional<Key> Parse(std::string_view text);
    // The key as 32 lower-case hex digits.
    static std::string Text(Key key);

    // Makes room for count keys in all, so that loading a ledger does not grow the table often.
    void Reserve(std::size_t count);
    // False when the key was there already.
    bool Insert(Key key);
    bool Contains(Key key) const;
    std::size_t Size() const { return size_; }
    template <typename Visit> void ForEach(Visit visit) const {
        if (hasZero_) {
            visit(Key{});
        }
        for (const Key& key : slots_) {
            if (key != Key{}) {
                visit(key);
            }
        }
    }

  private:
    std::size_t Place(Key key) const;
    void Grow(std::size_t slots);

    std::vector<Key> slots_; // {0, 0} marks a free slot; the key {0, 0} itself is hasZero_
    std::size_t size_ = 0;
    bool hasZero_ = false;
};

} // namespace tarvolin
