// Inventories made from walks, and what other parts take from an inventory: the digests a nightly
// run takes over instead of reading files again, and the report of an inventory for a comparison
// with a report file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <optional>

#include "inventory/inventory_file.h"
#include "listing/listed_file.h"
#include "listing/local_walk.h"
#include "reports/report_file.h"
#include "text/calendar.h"
#include "text/first_index_table.h"

// The first comment line of an inventory: program, listed folder (as given: a path or an ftp://
// address), the moment in UTC and the options; an FTP inventory also says that the server's dates
// are read as UTC.
std::string InventoryComment(const std::string& folder, std::int64_t nowUtc, const std::string& options, bool ftp);

// What the first comment of an inventory says: the folder as given, the options, whether the
// server's dates were read as UTC. Nothing when the comment is not of InventoryComment's form.
struct InventoryOrigin {
    std::string folder;
    std::string options;
    bool ftp = false;
};
std::optional<InventoryOrigin> ParseInventoryComment(std::string_view comment);

// The filters (--exclure, --inclure) of an inventory's options text, as given, in order.
std::string FilterOptionsOf(std::string_view options);

// The entry of a walk's file: its path below the listed folder (folderPath as the walk was given
// it), its facts, and its digest when the walk made one. The file's texts move into the entry.
InventoryEntry InventoryEntryOf(ListedFile&& file, std::string_view folderPath);

// The inventory of a walk, made as it goes: one entry per file (InventoryEntryOf), in the walk's order.
class InventorySink : public ListedFileSink {
public:
    explicit InventorySink(std::string folderPath) : folderPath_(std::move(folderPath)) {}
    void Add(ListedFile&& file) override { inventory_.entries.push_back(InventoryEntryOf(std::move(file), folderPath_)); }

    // The inventory once the walk is done, with its first comment; the folders the walk could not
    // read (full paths, as the walk gives them) become paths below the listed folder too.
    Inventory Finish(std::string comment, const std::vector<UnreadableFolder>& unreadableFolders = {}) &&;

private:
    std::string folderPath_;
    Inventory inventory_;
};

// What an audit of a with b must say beside its findings: contents not compared (one side has
// digests, the other none), filters that differ. French, without the "Attention : ".
StringList AuditWarnings(const Inventory& a, const Inventory& b);
// The same for an inventory a read as it is audited, without its entries: digestsInA tells whether
// they hold a digest.
StringList AuditWarnings(const Inventory& a, bool digestsInA, const Inventory& b);

// Whether an inventory holds at least one digest (32 hexadecimal digits).
bool HasDigests(const Inventory& inventory);

// The earlier inventory of a nightly run (--reprendre), held whole: its digests are taken over for
// the files unchanged since, and its records are carried over for what tonight's walk could not
// read, so that tonight's inventory holds the best knowledge of every file. Paths are below the
// listed folder and match exactly.
class EarlierInventory {
public:
    explicit EarlierInventory(Inventory earlier);

    // The earlier digest of a file whose path, size, date and precision are still those of its
    // earlier record. "illisible" and missing digests are never taken over. Each digest is taken once.
    std::optional<std::string> TakeDigest(std::string_view relativePath, const FileFacts& facts);

    // Tonight's record of a file that the walk listed: the earlier record of its path when the walk
    // could not read the file (digest "illisible") and the earlier record has a digest (the facts
    // known then, so that a change made while the file was held is found once it is read); the
    // listed one otherwise. Views valid as long as this and listed.
    InventoryEntryView RecordOf(const InventoryEntryView& listed);

    // Once the walk is over: each earlier record below a folder that the walk could not read, and
    // that the walk did not list, handed to onRecord in the earlier order; then the marks of all the
    // records carried over: those of unreadFiles first, in their order, then those below folders.
    std::vector<CarriedRecord> CarryOver(const std::vector<UnreadFile>& unreadFiles,
                                         const std::vector<UnreadFolder>& unreadFolders,
                                         const std::function<void(const InventoryEntryView&)>& onRecord);

private:
    enum Flag : std::uint8_t { Taken = 1, Listed = 2, Carried = 4 };
    Inventory earlier_;
    FirstIndexTable byPath_;
    std::vector<std::uint8_t> flags_;   // by index of entry
};

// The inventory as a report: its first comment as header (ReportHeaderOf), and each file's UTC
// date shifted by utcToLocalTicks and written as a report's date text (ReportDateTextOf).
Report ReportOfInventory(const Inventory& inventory, std::int64_t utcToLocalTicks, const MonthNames& months);
std::string ReportHeaderOf(const Inventory& inventory);
std::string ReportDateTextOf(const FileFacts& facts, std::int64_t utcToLocalTicks, const MonthNames& months);
