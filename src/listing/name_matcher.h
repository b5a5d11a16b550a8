// The names of a list (a report's names, an inventory's paths), to be matched by key with names of
// another list, as comparisons of reports and inventories match them: hashed, in linear time.
#pragma once

#include <cstddef>
#include <functional>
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
    // names and the key of each, in the list's order; the names must outlive the matcher.
    NameMatcher(std::vector<std::string_view> names, std::vector<std::string> keys, const NameKey& key)
        : key_(key), keys_(std::move(keys)), byKey_(ViewsOf(keys_)), byName_(std::move(names)) {}
    NameMatcher(const NameMatcher&) = delete;   // the tables view keys_
    NameMatcher& operator=(const NameMatcher&) = delete;

    // The index of the first name of the list whose key is that of name, or FirstIndexTable::None.
    // A name spelled exactly as one of the list has its key: the locale's key, the costly part of a
    // comparison, is only asked for the others.
    std::size_t FirstMatch(const std::string& name) const {
        const std::size_t sameName = byName_.Find(name);
        return sameName != FirstIndexTable::None ? byKey_.FirstIndexOf(sameName) : byKey_.Find(key_(name));
    }

    // The index of the first name of the list that has the key of name k.
    std::size_t FirstWithKeyOf(std::size_t k) const { return byKey_.FirstIndexOf(k); }

private:
    const NameKey& key_;
    std::vector<std::string> keys_;
    FirstIndexTable byKey_;
    FirstIndexTable byName_;
};

// The matcher of entries' names: nameOf(entry) gives the name of an entry (a const std::string&).
template <class Entries, class NameOf>
NameMatcher MatcherOfNames(const Entries& entries, NameOf nameOf, const NameKey& key) {
    std::vector<std::string_view> names;
    std::vector<std::string> keys;
    names.reserve(entries.size());
    keys.reserve(entries.size());
    for (const auto& entry : entries) {
        names.push_back(nameOf(entry));
        keys.push_back(key(nameOf(entry)));
    }
    return NameMatcher(std::move(names), std::move(keys), key);
}
