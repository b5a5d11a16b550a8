// The audit's pairing of moves checked against a plain reference on random inventories: the
// reference follows the documented rule with nested loops, the audit with its grouped candidates.

#include "inventory/audit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

std::string LowerKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::string LastComponent(const std::string& path) {
    const std::size_t separator = path.rfind('\\');
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool IsDigest(const std::string& md5) { return md5.size() == 32; }
bool CanMove(const InventoryEntry& e) { return e.facts.size != 0 && IsDigest(e.md5); }

// Few names, folders, sizes and digests, so that contents and names collide often.
InventoryEntry RandomEntry(std::mt19937& random) {
    static const char* const folders[] = {"", "a\\", "b\\", "a\\c\\"};
    static const char* const names[] = {"x.txt", "X.txt", "y.txt", "z.bin", "w"};
    static const char* const digests[] = {"0cc175b9c0f1b6a831c399e269772661", "92eb5ffee6ae2fec3ad71c777531578f",
                                          "illisible", ""};
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    InventoryEntry e;
    e.path = std::string(folders[pick(4)]) + names[pick(5)];
    e.facts.size = pick(3);   // 0 never moves
    e.facts.modifiedUtc = 1797401408;
    // Mostly digests, so that moves are common; sometimes unreadable or none.
    const int d = pick(8);
    e.md5 = digests[d < 3 ? 0 : d < 6 ? 1 : d == 6 ? 2 : 3];
    return e;
}

Inventory RandomInventory(std::mt19937& random) {
    Inventory inventory;
    std::set<std::string> paths;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
        InventoryEntry e = RandomEntry(random);
        if (paths.insert(e.path).second) inventory.entries.push_back(std::move(e));
    }
    return inventory;
}

// The entries as values, for the reference to work on plain strings.
std::vector<InventoryEntry> EntriesOf(const Inventory& inventory) {
    std::vector<InventoryEntry> entries;
    for (const auto& e : inventory.entries) entries.push_back({std::string(e.path), e.facts, std::string(e.md5)});
    return entries;
}

bool HasPath(const std::vector<InventoryEntry>& entries, const std::string& path) {
    return std::any_of(entries.begin(), entries.end(), [&](const InventoryEntry& e) { return e.path == path; });
}

bool Unreadable(const InventoryEntry& e) { return e.md5 == "illisible"; }

// The rule as written: files of A gone from B pick, in A's order, among the files new in B with the
// same size (not 0) and digest not taken yet: one of the same name (letter case ignored) first,
// then the first in path order. Gives "old -> new" for moves, and the gone and new paths.
struct Pairing {
    StringList moved, gone, added;
    bool operator==(const Pairing&) const = default;
};

Pairing ReferencePairing(const Inventory& inventoryA, const Inventory& inventoryB) {
    const std::vector<InventoryEntry> a = EntriesOf(inventoryA), b = EntriesOf(inventoryB);
    Pairing result;
    std::vector<const InventoryEntry*> candidates;
    for (const auto& e : b)
        if (!HasPath(a, e.path) && !(Unreadable(e))) candidates.push_back(&e);
    std::vector<bool> taken(candidates.size(), false);
    for (const auto& old : a) {
        if (HasPath(b, old.path) || Unreadable(old)) continue;
        std::size_t best = candidates.size();
        bool bestSameName = false;
        if (CanMove(old)) {
            for (std::size_t k = 0; k < candidates.size(); ++k) {
                const InventoryEntry& c = *candidates[k];
                if (taken[k] || !CanMove(c) || c.facts.size != old.facts.size || c.md5 != old.md5) continue;
                const bool sameName = LowerKey(LastComponent(c.path)) == LowerKey(LastComponent(old.path));
                const bool better = best == candidates.size() || (sameName && !bestSameName) ||
                                    (sameName == bestSameName && c.path < candidates[best]->path);
                if (better) {
                    best = k;
                    bestSameName = sameName;
                }
            }
        }
        if (best == candidates.size()) {
            result.gone.push_back(old.path);
        } else {
            taken[best] = true;
            result.moved.push_back(old.path + " -> " + candidates[best]->path);
        }
    }
    for (std::size_t k = 0; k < candidates.size(); ++k)
        if (!taken[k]) result.added.push_back(candidates[k]->path);
    return result;
}

Pairing AuditPairing(const AuditResult& audit) {
    Pairing result;
    for (const auto& f : audit.moved) result.moved.push_back(std::string(f.a->path) + " -> " + std::string(f.b->path));
    for (const auto& f : audit.goneFiles) result.gone.emplace_back(f.a->path);
    for (const auto& f : audit.newFiles) result.added.emplace_back(f.b->path);
    return result;
}

std::string Describe(const Inventory& inventory) {
    std::string text;
    for (const auto& e : EntriesOf(inventory))
        text += "  " + e.path + " size " + std::to_string(e.facts.size) + " md5 " + e.md5.substr(0, 4) + "\n";
    return text;
}

TEST(AuditMovesProperty, PairsAsTheNaiveReferenceOnRandomInventories) {
    std::mt19937 random(20261216);
    for (int round = 0; round < 3000; ++round) {
        const Inventory a = RandomInventory(random);
        const Inventory b = RandomInventory(random);
        const AuditResult audit = AuditInventories(a, b, LowerKey, DateTolerance{});
        ASSERT_EQ(AuditPairing(audit), ReferencePairing(a, b)) << "round " << round << "\nA:\n"
                                                               << Describe(a) << "B:\n"
                                                               << Describe(b);
    }
}

}  // namespace
