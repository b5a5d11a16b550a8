// A table of texts by value that gives, for each distinct text, the index of its first occurrence
// in a list: hashed lookups for matching names in linear time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The texts of a list by value: for each distinct text the index of its first occurrence. An
// open-addressing table over one array: a million texts take one allocation instead of one per
// text, which matters with the heap of Windows (and of Wine). The texts must outlive the table.
class FirstIndexTable {
public:
    static constexpr std::size_t None = SIZE_MAX;

    explicit FirstIndexTable(std::vector<std::string_view> texts)
        : texts_(std::move(texts)), firstIndexOf_(texts_.size()) {
        std::size_t capacity = 16;
        while (capacity < 2 * texts_.size()) capacity *= 2;
        slots_.assign(capacity, Slot{0, None});
        for (std::size_t k = 0; k < texts_.size(); ++k) firstIndexOf_[k] = Insert(k);
    }

    // The index of the first occurrence of text, or None.
    std::size_t Find(std::string_view text) const { return slots_[SlotOf(text, Hash(text))].index; }

    // The index of the first occurrence of the text at index k.
    std::size_t FirstIndexOf(std::size_t k) const { return firstIndexOf_[k]; }

private:
    struct Slot {
        std::size_t hash;
        std::size_t index;   // None when the slot is free
    };

    static std::size_t Hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

    // The slot that holds text, or the free slot where it would go.
    std::size_t SlotOf(std::string_view text, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = hash & mask;
        while (slots_[at].index != None && (slots_[at].hash != hash || texts_[slots_[at].index] != text))
            at = (at + 1) & mask;
        return at;
    }

    std::size_t Insert(std::size_t k) {
        const std::size_t hash = Hash(texts_[k]);
        Slot& slot = slots_[SlotOf(texts_[k], hash)];
        if (slot.index == None) slot = Slot{hash, k};
        return slot.index;
    }

    std::vector<std::string_view> texts_;
    std::vector<std::size_t> firstIndexOf_;
    std::vector<Slot> slots_;
};

// Views of texts, for a table of them.
inline std::vector<std::string_view> ViewsOf(const std::vector<std::string>& texts) {
    return std::vector<std::string_view>(texts.begin(), texts.end());
}
