// The names of a list (a report's names, an inventory's paths), to be matched by key with names of
// another list, as comparisons of reports and inventories match them: hashed, in linear time.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/first_index_table.h"

// The key under which a file name is looked up: two names are the same file exactly when their keys
// are equal (the user's locale, letter case ignored).
using NameKey = std::function<std::string(const std::string& name)>;

class NameMatcher {
public:
    // The list's names: count of them, nameOf(k) the name at index k; the names must outlive the
    // matcher. The key is kept: it may be a function converted for the call.
    NameMatcher(std::size_t count, const std::function<std::string_view(std::size_t)>& nameOf, NameKey key)
        : key_(std::move(key)), nameOf_(nameOf), byName_(count, nameOf) {
        // The keys (sort keys, longer than the names) are not kept: made again where two hashes meet.
        byKey_.emplace(FirstIndexTable::MadeTexts{}, count, [this](std::size_t k) { return KeyAt(k); });
    }
    NameMatcher(const NameMatcher&) = delete;   // byKey_ makes keys through this matcher
    NameMatcher& operator=(const NameMatcher&) = delete;

    // The index of the first name of the list whose key is that of name, or FirstIndexTable::None.
    // A name spelled exactly as one of the list has its key: the locale's key, the costly part of a
    // comparison, is only asked for the others.
    std::size_t FirstMatch(std::string_view name) const {
        const std::size_t sameName = byName_.Find(name);
        return sameName != FirstIndexTable::None ? byKey_->FirstIndexOf(sameName) : byKey_->Find(key_(std::string(name)));
    }

    // The index of the first name of the list that has the key of name k.
    std::size_t FirstWithKeyOf(std::size_t k) const { return byKey_->FirstIndexOf(k); }

private:
    std::string KeyAt(std::size_t k) const {
        name_.assign(nameOf_(k));
        return key_(name_);
    }

    const NameKey key_;
    std::function<std::string_view(std::size_t)> nameOf_;
    mutable std::string name_;   // reused by KeyAt
    FirstIndexTable byName_;
    std::optional<FirstIndexTable> byKey_;
};

// The matcher of entries' names: nameOf(entry) gives the name of an entry (a text that lives as
// long as the entries).
template <class Entries, class NameOf>
NameMatcher MatcherOfNames(const Entries& entries, NameOf nameOf, NameKey key) {
    return NameMatcher(
        entries.size(), [&entries, nameOf](std::size_t k) -> std::string_view { return nameOf(entries[k]); },
        std::move(key));
}
