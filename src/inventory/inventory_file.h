// Inventory files (.csv): one line per listed file with its size, its last-write time in UTC to
// the second, how precisely that time is known, and its MD5 digest. Written as French spreadsheets
// open CSV files in columns: UTF-8 with a byte-order mark, ";" between fields, CR LF line ends,
// fields quoted as RFC 4180 quotes them (any name comes back exactly as it was written).
//
//   # Varnolet — inventaire de « C:\Archives » le 2026-12-16T06:10:08Z (options : --md5)
//   chemin;taille;modification_utc;precision;md5
//   2008\photo.jpg;48213;2008-07-01T10:22:04Z;s;0cc175b9c0f1b6a831c399e269772661
//   2008\base.db;8192;2026-12-14T22:10:00Z;s;92eb5ffee6ae2fec3ad71c777531578f
//   # non lu;2008\base.db;fichier illisible : Violation de partage.
//   # dossier illisible;privé;Accès refusé.
//   # fin : 2 fichiers
//
// A folder that could not be read is a structured comment ("dossier illisible", its path below the
// listed folder and the reason, as CSV fields). So is a record that the walk could not read and
// that was carried over from an earlier inventory ("non lu", the record's path and why): the record
// keeps the facts last known, and the file stays five columns, so that earlier readers still read
// it (as records read that night). The closing comment counts the files, carried records included,
// so that a file cut short is never taken for a whole inventory.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "listing/digest_text.h"
#include "listing/listing_state.h"
#include "text/first_index_table.h"
#include "text/text_blocks.h"

// The header line that follows the comment lines.
inline constexpr char InventoryColumns[] = "chemin;taille;modification_utc;precision;md5";

struct InventoryEntry {
    std::string path;   // below the listed folder, "\" between folders
    FileFacts facts;
    std::string md5;    // 32 lower-case hexadecimal digits, UnreadableDigest ("illisible"), or empty
    bool operator==(const InventoryEntry&) const = default;
};

// An entry as an inventory keeps it: views of its texts, valid as long as the inventory.
struct InventoryEntryView {
    std::string_view path;
    FileFacts facts;
    std::string_view md5;
    bool operator==(const InventoryEntryView&) const = default;
};

// The entries of an inventory in order, their texts kept one after the other in blocks of 1 MiB
// (path, then digest): a million entries take about 32 bytes each beside their texts and a few
// hundred allocations, where two strings of their own took about 220 bytes and two million
// allocations. The blocks never move once made: the views handed out stay valid while the entries
// live, whatever is added after them, and also once the entries are moved elsewhere.
class InventoryEntries {
public:
    InventoryEntries() = default;
    InventoryEntries(std::initializer_list<InventoryEntry> entries);

    void push_back(const InventoryEntry& entry) { push_back(InventoryEntryView{entry.path, entry.facts, entry.md5}); }
    void push_back(const InventoryEntryView& entry);
    void reserve(std::size_t count) { entries_.reserve(count); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    InventoryEntryView operator[](std::size_t k) const;

    using Iterator = IndexIterator<InventoryEntries>;
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, entries_.size()); }

    // Entry by entry.
    bool operator==(const InventoryEntries& other) const;

private:
    struct Stored {
        TextBlocks::Place place;   // the path, then the digest
        std::int64_t size;
        std::int64_t modifiedUtc;
        std::uint32_t pathLength;
        std::uint8_t md5Length;
        std::uint8_t precision;    // a DatePrecision
    };
    TextBlocks texts_;
    std::vector<Stored> entries_;
};

// A folder below the listed one that could not be read (in full): what lies below it is unknown.
struct UnreadFolder {
    std::string path;     // below the listed folder, "\" between folders
    std::string reason;   // French, as the system or the server gave it
    bool operator==(const UnreadFolder&) const = default;
};

using UnreadFile = UnreadFolder;

// A record that the walk could not read (the file, or a folder above it) and that was carried over
// from an earlier inventory with the facts known then.
struct CarriedRecord {
    std::string path;     // the record's path
    std::string reason;   // French: « fichier illisible : … », « dossier « X » illisible : … »
    bool operator==(const CarriedRecord&) const = default;
};

// The folders that could not be read, found from the paths below them.
class UnreadFolderIndex {
public:
    // folders must outlive the index.
    explicit UnreadFolderIndex(const std::vector<UnreadFolder>& folders);
    // The folder nearest to the listed one (itself, path "", first) that lies above path; nothing
    // when every folder on the way to it was read.
    const UnreadFolder* Above(std::string_view path) const;

private:
    const std::vector<UnreadFolder>* folders_;
    FirstIndexTable byPath_;
};

struct Inventory {
    // The comment lines without their "#" and the one space after it, in file order, less the
    // structured ones. The first one tells which program listed which folder, when and with which
    // options.
    std::vector<std::string> comments;
    InventoryEntries entries;   // walk order
    std::vector<UnreadFolder> unreadFolders = {};
    std::vector<CarriedRecord> carried = {};   // in the order of their records
    bool operator==(const Inventory&) const = default;
};

// The paths of the entries in order, as views into the inventory.
std::vector<std::string_view> PathsOf(const Inventory& inventory);

// An inventory that cannot be read. The message is French and names the file and the line:
// « Inventaire « F.csv » invalide, ligne 12 : taille « 12a » incorrecte. »
class InvalidInventory : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "2026-12-16T06:10:08Z" for a time in seconds since 1 January 1970 UTC. The form has the years
// 1 to 9999: a time beyond them is written as the nearest one it has.
std::string IsoUtcText(std::int64_t secondsSince1970);
// The reverse of IsoUtcText for exactly that form (valid calendar date, "Z"); nothing otherwise.
std::optional<std::int64_t> ParseIsoUtcText(std::string_view text);

// "s", "min", "jour"; and back (nothing for any other text).
const char* PrecisionText(DatePrecision precision);
std::optional<DatePrecision> ParsePrecisionText(std::string_view text);

// The whole file: byte-order mark, each comment as "# " + text (a comment holding line ends as
// several comment lines), the header line, the entries, the folders not read, the closing comment.
std::string InventoryFileBytes(const Inventory& inventory);

// The same file in three parts, for an inventory written as its walk goes: the byte-order mark,
// the comments and the header line; one record; the records carried over, the folders not read and
// the closing comment.
void AppendInventoryHead(std::string& bytes, const std::vector<std::string>& comments);
void AppendInventoryRecord(std::string& bytes, std::string_view path, const FileFacts& facts, std::string_view md5);
void AppendInventoryEnd(std::string& bytes, const std::vector<CarriedRecord>& carried,
                        const std::vector<UnreadFolder>& unreadFolders, std::size_t files);

// Whether a file's bytes are an inventory: after an optional byte-order mark and any comment lines,
// the header line InventoryColumns.
bool LooksLikeInventory(std::string_view bytes);

// Reads the bytes of an inventory file; fileName is only for the messages. Lines starting with
// "#" are comments, wherever they are; empty lines are skipped. A quote opens a quoted field only
// at the field's start; within a field that does not start with one (as other programs may write
// it) it is a character of the field. The last line that is not empty must be the closing comment
// with the number of files read (else the file was cut short). Throws InvalidInventory for that,
// for a missing header, a record without exactly 5 fields, an unclosed quote or text after a
// closing one, a size that is no non-negative integer, a date not in IsoUtcText's form, an unknown
// precision, a digest that is neither empty, "illisible" nor 32 hexadecimal digits (kept in lower
// case), or text that is not UTF-8, or a structured comment without its two fields. A file whose
// first line that is neither empty nor a comment is not the header line is said not to be an
// inventory.
Inventory ParseInventory(std::string_view bytes, const std::string& fileName);

// The same reading, piece by piece as a file is read: each entry goes to onEntry as soon as its
// record is whole (the texts it views live until the next record is read), so that no file is ever
// held whole. Add throws InvalidInventory as ParseInventory does, at the first fault in the bytes
// given so far; Finish, after the last piece, for the faults of the file's end, and gives the
// comments, the records carried over and the folders not read (without the entries).
class InventoryFileReader {
public:
    using OnEntry = std::function<void(const InventoryEntryView&)>;
    InventoryFileReader(std::string fileName, OnEntry onEntry);
    ~InventoryFileReader();
    void Add(std::string_view bytes);
    Inventory Finish();

private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

// One field as the writer puts it in a line: quoted (quotes doubled) when it holds ";", a quote,
// CR or LF, starts or ends with a space, or starts with "#" (a path line must never read as a
// comment); as it is otherwise.
std::string CsvField(std::string_view text);

// A path as a field: a name that a spreadsheet would take for a formula (first character "=", "+",
// "-", "@", tab or CR) gets a leading "'", and so does a name that itself starts with "'", so the
// reader removes exactly one "'" from any path that starts with it. Then quoted as CsvField.
std::string CsvPathField(std::string_view path);
