// The names of a list (a report's names, an inventory's paths), to be matched by key with names of
// another list, as comparisons of reports and inventories match them: hashed, in linear time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/first_index_table.h"
#include "text/text_blocks.h"

// The key under which a file name is looked up: two names are the same file exactly when their keys
// are equal (the user's locale, letter case ignored).
using NameKey = std::function<std::string(const std::string& name)>;

class NameMatcher {
public:
    // The list's names: count of them, nameOf(k) the name at index k; the names must outlive the
    // matcher. The keys are kept in blocks of text (a million names make a few hundred allocations).
    NameMatcher(std::size_t count, const std::function<std::string_view(std::size_t)>& nameOf, const NameKey& key)
        : key_(key) {
        keyPlaces_.reserve(count);
        std::string name;
        for (std::size_t k = 0; k < count; ++k) {
            name.assign(nameOf(k));
            const std::string nameKey = key(name);
            keyPlaces_.push_back({keys_.Append(nameKey), static_cast<std::uint32_t>(nameKey.size())});
        }
        byKey_.emplace(count, [this](std::size_t k) { return KeyAt(k); });
        byName_.emplace(count, nameOf);
    }
    NameMatcher(const NameMatcher&) = delete;   // the tables read keys_
    NameMatcher& operator=(const NameMatcher&) = delete;

    // The index of the first name of the list whose key is that of name, or FirstIndexTable::None.
    // A name spelled exactly as one of the list has its key: the locale's key, the costly part of a
    // comparison, is only asked for the others.
    std::size_t FirstMatch(std::string_view name) const {
        const std::size_t sameName = byName_->Find(name);
        return sameName != FirstIndexTable::None ? byKey_->FirstIndexOf(sameName) : byKey_->Find(key_(std::string(name)));
    }

    // The index of the first name of the list that has the key of name k.
    std::size_t FirstWithKeyOf(std::size_t k) const { return byKey_->FirstIndexOf(k); }

private:
    struct KeyPlace {
        TextBlocks::Place place;
        std::uint32_t length;
    };

    std::string_view KeyAt(std::size_t k) const { return keys_.View(keyPlaces_[k].place, 0, keyPlaces_[k].length); }

    const NameKey& key_;
    TextBlocks keys_;
    std::vector<KeyPlace> keyPlaces_;   // by name
    std::optional<FirstIndexTable> byKey_;
    std::optional<FirstIndexTable> byName_;
};

// The matcher of entries' names: nameOf(entry) gives the name of an entry (a text that lives as
// long as the entries).
template <class Entries, class NameOf>
NameMatcher MatcherOfNames(const Entries& entries, NameOf nameOf, const NameKey& key) {
    return NameMatcher(
        entries.size(), [&entries, nameOf](std::size_t k) -> std::string_view { return nameOf(entries[k]); }, key);
}
