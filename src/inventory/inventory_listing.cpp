/*
 * Writes an inventory's first comment and reads it back, so that later uses can tell how the
 * inventory was made. A walk's files become entries one by one, and Finish puts the comment in
 * front, where the audit warnings and the report header look for it. EarlierInventory keeps a flag
 * byte per earlier record: RecordOf notes what was listed or replaced, and CarryOver relies on
 * those notes, so it must come after the last RecordOf.
 */
#include "inventory/inventory_listing.h"

#include <algorithm>

#include "listing/listing_date.h"
#include "listing/local_walk.h"
#include "text/calendar.h"

namespace {

// These pieces must stay equal to the literals in InventoryComment, or ParseInventoryComment no
// longer recognises the comments written there.
constexpr std::string_view CommentStart = "Varnolet — inventaire de « ";
constexpr std::string_view FolderEnd = " » le ";
constexpr std::string_view OptionsStart = " (options : ";
constexpr std::string_view FtpDates = " ; dates du serveur lues comme UTC";

// Whether the inventory was made with digests: as its options say, or else as its entries show.
bool MadeWithDigests(const Inventory& inventory, bool hasDigests) {
    // The options come first because entries can mislead: a run with --md5 whose files were all
    // unreadable holds no digest, yet was made with them.
    if (!inventory.comments.empty())
        if (const auto origin = ParseInventoryComment(inventory.comments.front()))
            return origin->options == "--md5" || origin->options.starts_with("--md5 ");
    return hasDigests;
}

std::string FiltersOf(const Inventory& inventory) {
    if (inventory.comments.empty()) return {};
    const auto origin = ParseInventoryComment(inventory.comments.front());
    return origin ? FilterOptionsOf(origin->options) : std::string();
}

}  // namespace

std::string InventoryComment(const std::string& folder, std::int64_t nowUtc, const std::string& options, bool ftp) {
    std::string comment = "Varnolet — inventaire de « " + folder + " » le " + IsoUtcText(nowUtc);
    if (!options.empty()) comment += " (options : " + options + ")";
    if (ftp) comment += " ; dates du serveur lues comme UTC";
    return comment;
}

std::optional<InventoryOrigin> ParseInventoryComment(std::string_view comment) {
    if (!comment.starts_with(CommentStart)) return std::nullopt;
    comment.remove_prefix(CommentStart.size());
    // The folder ends at the last " » le " that a date follows: a folder's name may hold the words.
    std::size_t folderEnd = comment.size();
    for (;;) {
        // Searching backwards from one before the last hit passes over a " » le " with no date
        // after it. The test for 0 keeps the subtraction from wrapping when nothing follows the
        // start text.
        folderEnd = comment.rfind(FolderEnd, folderEnd == 0 ? 0 : folderEnd - 1);
        if (folderEnd == std::string_view::npos) return std::nullopt;
        if (ParseIsoUtcText(comment.substr(folderEnd + FolderEnd.size(), 20))) break;
        // A hit at 0 would be found again for ever, since the search cannot start further left.
        if (folderEnd == 0) return std::nullopt;
    }
    InventoryOrigin origin;
    origin.folder = comment.substr(0, folderEnd);
    std::string_view rest = comment.substr(folderEnd + FolderEnd.size() + 20);
    // The FTP remark is written last, so it has to go before the options can be checked for their
    // closing parenthesis.
    if (rest.ends_with(FtpDates)) {
        origin.ftp = true;
        rest.remove_suffix(FtpDates.size());
    }
    if (!rest.empty()) {
        // What is left must be the whole options part. As OptionsStart ends in a space, passing
        // both tests also means that the length below cannot go under zero.
        if (!rest.starts_with(OptionsStart) || !rest.ends_with(')')) return std::nullopt;
        origin.options = rest.substr(OptionsStart.size(), rest.size() - OptionsStart.size() - 1);
    }
    return origin;
}

// Relies on the order --md5, filters, --reprendre: "--md5 --exclure *.tmp --reprendre x" gives
// "--exclure *.tmp".
std::string FilterOptionsOf(std::string_view options) {
    if (options == "--md5") return {};
    if (options.starts_with("--md5 ")) options.remove_prefix(6);
    if (options.starts_with("--reprendre ")) return {};
    const std::size_t resume = options.find(" --reprendre ");
    return std::string(options.substr(0, resume));
}

InventoryEntry InventoryEntryOf(ListedFile&& file, std::string_view folderPath) {
    // The path below the folder: the folder and its "\" cut off in place (no new text per file).
    const std::size_t below = PathBelowFolder(file.path, folderPath).size();
    // Only the length was kept from the view, as erase shifts the text under it: for "C:\a\b.txt"
    // below "C:\a", 10 - 5 = 5 characters go.
    file.path.erase(0, file.path.size() - below);
    return {std::move(file.path), file.facts, std::move(file.digest)};
}

Inventory InventorySink::Finish(std::string comment, const std::vector<UnreadableFolder>& unreadableFolders) && {
    Inventory inventory = std::move(inventory_);
    inventory.comments.insert(inventory.comments.begin(), std::move(comment));
    for (const auto& folder : unreadableFolders)
        inventory.unreadFolders.push_back({std::string(PathBelowFolder(folder.path, folderPath_)), folder.reason});
    return inventory;
}

StringList AuditWarnings(const Inventory& a, const Inventory& b) { return AuditWarnings(a, HasDigests(a), b); }

StringList AuditWarnings(const Inventory& a, bool digestsInA, const Inventory& b) {
    StringList warnings;
    const bool digestsA = MadeWithDigests(a, digestsInA), digestsB = MadeWithDigests(b, HasDigests(b));
    // The inventory named is the one without digests: when only 1 has them, the text says 2.
    if (digestsA != digestsB)
        warnings.push_back(std::string("contenus non comparés : l'inventaire ") + (digestsA ? "2" : "1") +
                           " n'a pas d'empreintes MD5 (seules les tailles sont comparées).");
    const std::string filtersA = FiltersOf(a), filtersB = FiltersOf(b);
    auto named = [](const std::string& filters) { return filters.empty() ? std::string("aucun") : "« " + filters + " »"; };
    if (filtersA != filtersB)
        warnings.push_back("filtres différents : inventaire 1 " + named(filtersA) + ", inventaire 2 " + named(filtersB) +
                           " (des fichiers peuvent paraître nouveaux ou disparus).");
    return warnings;
}

bool HasDigests(const Inventory& inventory) {
    return std::any_of(inventory.entries.begin(), inventory.entries.end(),
                       [](const InventoryEntryView& entry) { return IsDigestText(entry.md5); });
}

// Both other members are built from earlier_, not from the emptied parameter, so earlier_ must
// stay declared first.
EarlierInventory::EarlierInventory(Inventory earlier)
    : earlier_(std::move(earlier)), byPath_(PathsOf(earlier_)), flags_(earlier_.entries.size(), 0) {}

std::optional<std::string> EarlierInventory::TakeDigest(std::string_view relativePath, const FileFacts& facts) {
    const std::size_t found = byPath_.Find(relativePath);
    if (found == FirstIndexTable::None) return std::nullopt;
    const InventoryEntryView entry = earlier_.entries[found];
    // A refusal leaves the flag alone, so a call with other facts does not use up the digest.
    if ((flags_[found] & Taken) || entry.facts != facts || !IsDigestText(entry.md5)) return std::nullopt;
    flags_[found] |= Taken;
    return std::string(entry.md5);
}

InventoryEntryView EarlierInventory::RecordOf(const InventoryEntryView& listed) {
    const std::size_t found = byPath_.Find(listed.path);
    if (found == FirstIndexTable::None) return listed;
    // Set before any decision, so CarryOver leaves the path out even when the listed record is
    // kept.
    flags_[found] |= Listed;
    const InventoryEntryView entry = earlier_.entries[found];
    // Carried also stops a second listed file of the same path from getting the same earlier
    // record.
    if (listed.md5 != UnreadableDigest || !IsDigestText(entry.md5) || (flags_[found] & Carried)) return listed;
    flags_[found] |= Carried;
    return entry;
}

std::vector<CarriedRecord> EarlierInventory::CarryOver(const std::vector<UnreadFile>& unreadFiles,
                                                        const std::vector<UnreadFolder>& unreadFolders,
                                                        const std::function<void(const InventoryEntryView&)>& onRecord) {
    auto withReason = [](std::string what, const std::string& reason) {
        return reason.empty() ? what : what + " : " + reason;
    };
    std::vector<CarriedRecord> marks;
    for (const auto& file : unreadFiles) {
        const std::size_t found = byPath_.Find(file.path);
        // An unread file gets a mark only if RecordOf replaced its record.
        if (found == FirstIndexTable::None || !(flags_[found] & Carried)) continue;
        flags_[found] &= static_cast<std::uint8_t>(~Carried);   // one mark for its one record
        marks.push_back({file.path, withReason("fichier illisible", file.reason)});
    }
    if (unreadFolders.empty()) return marks;
    const UnreadFolderIndex folders(unreadFolders);
    for (std::size_t k = 0; k < earlier_.entries.size(); ++k) {
        const InventoryEntryView entry = earlier_.entries[k];
        // Flags sit at the first index of a path, so later records with the same path must ask
        // there; otherwise they would pass as not listed.
        if (flags_[byPath_.FirstIndexOf(k)] & Listed) continue;
        const UnreadFolder* folder = folders.Above(entry.path);
        if (!folder) continue;
        onRecord(entry);
        const std::string which = folder->path.empty() ? "dossier listé" : "dossier « " + folder->path + " »";
        marks.push_back({std::string(entry.path), withReason(which + " illisible", folder->reason)});
    }
    return marks;
}

Report ReportOfInventory(const Inventory& inventory, std::int64_t utcToLocalTicks, const MonthNames& months) {
    Report report;
    report.header = ReportHeaderOf(inventory);
    report.entries.reserve(inventory.entries.size());
    for (const InventoryEntryView entry : inventory.entries)
        report.entries.push_back({entry.path, ReportDateTextOf(entry.facts, utcToLocalTicks, months)});
    return report;
}

std::string ReportHeaderOf(const Inventory& inventory) {
    return inventory.comments.empty() ? std::string() : inventory.comments.front();
}

std::string ReportDateTextOf(const FileFacts& facts, std::int64_t utcToLocalTicks, const MonthNames& months) {
    // The stored time is in seconds and the shift in ticks, so the conversion comes first to give
    // both one unit.
    return FileDateText(TicksFromSecondsSince1970(facts.modifiedUtc), utcToLocalTicks, months);
}
