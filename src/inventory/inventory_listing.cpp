#include "inventory/inventory_listing.h"

#include <algorithm>

#include "listing/listing_date.h"
#include "listing/local_walk.h"

namespace {

constexpr std::int64_t TicksFrom1601To1970 = 11'644'473'600LL * TicksPerSecond;

std::int64_t TicksOfSeconds(std::int64_t secondsSince1970) {
    std::int64_t ticks;
    if (__builtin_mul_overflow(secondsSince1970, TicksPerSecond, &ticks) ||
        __builtin_add_overflow(ticks, TicksFrom1601To1970, &ticks))
        return secondsSince1970 < 0 ? 0 : INT64_MAX;
    return ticks;
}

}  // namespace

std::string InventoryComment(const std::string& folder, std::int64_t nowUtc, const std::string& options, bool ftp) {
    std::string comment = "Varnolet — inventaire de « " + folder + " » le " + IsoUtcText(nowUtc);
    if (!options.empty()) comment += " (options : " + options + ")";
    if (ftp) comment += " ; dates du serveur lues comme UTC";
    return comment;
}

Inventory InventoryOfListing(TListingState&& state, std::string comment) {
    Inventory inventory;
    inventory.comments.push_back(std::move(comment));
    const std::size_t files = std::min(state.FilePaths.size(), state.FileFactsList.size());
    inventory.entries.reserve(files);
    // The path below the folder: the folder and its "\" cut off in place (no new text per file).
    const std::size_t folderLength = state.FolderPath.empty() ? 0 : state.FolderPath.size() + 1;
    for (std::size_t i = 0; i < files; ++i) {
        std::string& path = state.FilePaths[i];
        path.erase(0, std::min(folderLength, path.size()));
        InventoryEntry entry{std::move(path), state.FileFactsList[i], {}};
        if (state.DigestsOn && i < state.FileDigests.size()) entry.md5 = std::move(state.FileDigests[i]);
        inventory.entries.push_back(std::move(entry));
    }
    return inventory;
}

bool HasDigests(const Inventory& inventory) {
    return std::any_of(inventory.entries.begin(), inventory.entries.end(),
                       [](const InventoryEntry& entry) { return IsDigestText(entry.md5); });
}

EarlierDigests::EarlierDigests(Inventory earlier) : earlier_(std::move(earlier)), byPath_(PathsOf(earlier_)) {}

std::optional<std::string> EarlierDigests::Take(std::string_view relativePath, const FileFacts& facts) {
    const std::size_t found = byPath_.Find(relativePath);
    if (found == FirstIndexTable::None) return std::nullopt;
    InventoryEntry& entry = earlier_.entries[found];
    if (entry.facts != facts || !IsDigestText(entry.md5)) return std::nullopt;
    return std::move(entry.md5);
}

Report ReportOfInventory(const Inventory& inventory, std::int64_t utcToLocalTicks, const MonthNames& months) {
    Report report;
    report.header = inventory.comments.empty() ? std::string() : inventory.comments.front();
    report.entries.reserve(inventory.entries.size());
    for (const InventoryEntry& entry : inventory.entries)
        report.entries.push_back({entry.path, FileDateText(TicksOfSeconds(entry.facts.modifiedUtc), utcToLocalTicks, months)});
    return report;
}
