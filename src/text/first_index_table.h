// A table of texts by value that gives, for each distinct text, the index of its first occurrence
// in a list: hashed lookups for matching names in linear time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The texts of a list by value: for each distinct text the index of its first occurrence. An
// open-addressing table over one array: a million texts take one allocation instead of one per
// text, which matters with the heap of Windows (and of Wine). The table keeps no text: it asks the
// list for the text of an index (textOf), or keeps the views it was given; the texts must outlive
// it. 8 bytes a slot and 4 bytes a text (about 20 bytes a text in all).
class FirstIndexTable {
public:
    static constexpr std::size_t None = SIZE_MAX;
    using TextOf = std::function<std::string_view(std::size_t index)>;

    // The texts of indices 0 to count - 1, given by textOf.
    FirstIndexTable(std::size_t count, TextOf textOf) : textOf_(std::move(textOf)) { Build(count); }

    explicit FirstIndexTable(std::vector<std::string_view> texts) : views_(std::move(texts)) { Build(views_.size()); }

    // Texts that are not kept at all, made again by makeText(k) whenever one is needed: once for each
    // at the start, then only where two hashes are equal (for texts costly to keep).
    struct MadeTexts {};
    using MakeText = std::function<std::string(std::size_t index)>;
    FirstIndexTable(MadeTexts, std::size_t count, MakeText makeText) : makeText_(std::move(makeText)) { Build(count); }

    // The index of the first occurrence of text, or None.
    std::size_t Find(std::string_view text) const { return IndexOf(slots_[SlotOf(text, Hash(text))].index); }

    // The index of the first occurrence of the text at index k.
    std::size_t FirstIndexOf(std::size_t k) const { return firstIndexOf_[k]; }

private:
    static constexpr std::uint32_t Free = UINT32_MAX;

    struct Slot {
        std::uint32_t hash;
        std::uint32_t index;   // Free when the slot is free
    };

    static std::uint32_t Hash(std::string_view text) {
        const std::size_t hash = std::hash<std::string_view>{}(text);
        return static_cast<std::uint32_t>(hash ^ (static_cast<std::uint64_t>(hash) >> 32));
    }

    static std::size_t IndexOf(std::uint32_t index) { return index == Free ? None : index; }

    // Whether the text at index k is text.
    bool Same(std::size_t k, std::string_view text) const {
        if (textOf_) return textOf_(k) == text;
        if (makeText_) return makeText_(k) == text;
        return views_[k] == text;
    }

    void Build(std::size_t count) {
        if (count >= Free) throw std::length_error("FirstIndexTable: too many texts");
        std::size_t capacity = 16;
        while (capacity < 2 * count) capacity *= 2;
        slots_.assign(capacity, Slot{0, Free});
        firstIndexOf_.resize(count);
        for (std::size_t k = 0; k < count; ++k) firstIndexOf_[k] = Insert(static_cast<std::uint32_t>(k));
    }

    // The slot that holds text, or the free slot where it would go.
    std::size_t SlotOf(std::string_view text, std::uint32_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = hash & mask;
        while (slots_[at].index != Free && (slots_[at].hash != hash || !Same(slots_[at].index, text)))
            at = (at + 1) & mask;
        return at;
    }

    std::uint32_t Insert(std::uint32_t k) {
        std::string made;
        if (makeText_) made = makeText_(k);
        const std::string_view text = textOf_ ? textOf_(k) : makeText_ ? std::string_view(made) : views_[k];
        const std::uint32_t hash = Hash(text);
        Slot& slot = slots_[SlotOf(text, hash)];
        if (slot.index == Free) slot = Slot{hash, k};
        return slot.index;
    }

    TextOf textOf_;
    MakeText makeText_;
    std::vector<std::string_view> views_;   // without textOf_ and makeText_
    std::vector<std::uint32_t> firstIndexOf_;
    std::vector<Slot> slots_;
};

// Views of texts, for a table of them.
inline std::vector<std::string_view> ViewsOf(const std::vector<std::string>& texts) {
    return std::vector<std::string_view>(texts.begin(), texts.end());
}
