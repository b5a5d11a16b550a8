// The audit of two inventories: files new, gone, changed in content, changed in date only, moved
// or renamed, and not verified, each section with its count. Linear in the number of entries
// (hashed lookups).
#pragma once

#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "inventory/inventory_file.h"
#include "listing/date_tolerance.h"
#include "listing/name_matcher.h"

enum class AuditCategory { New, Gone, ContentChanged, DateChanged, Moved, Unverified };

// One difference. New: b only. Gone: a only. Unverified: either or both, or neither for a folder
// that B could not read. The others: a is the entry of inventory A, b of B; views into the
// inventories, valid as long as they are.
struct AuditFinding {
    AuditCategory category;
    std::optional<InventoryEntryView> a;
    std::optional<InventoryEntryView> b;
    std::string reason = {};                  // Unverified: why the file or folder could not be verified
    std::optional<std::string> folder = {};   // Unverified: the folder that B could not read
};

struct AuditResult {
    AuditResult() = default;
    // Findings view entriesOfA: a copy would view the original's.
    AuditResult(const AuditResult&) = delete;
    AuditResult& operator=(const AuditResult&) = delete;
    AuditResult(AuditResult&&) = default;
    AuditResult& operator=(AuditResult&&) = default;

    std::vector<AuditFinding> newFiles;        // in B's order
    std::vector<AuditFinding> goneFiles;       // in A's order
    std::vector<AuditFinding> contentChanged;  // in A's order
    std::vector<AuditFinding> dateChanged;     // in A's order
    std::vector<AuditFinding> moved;           // in A's order
    std::vector<AuditFinding> unverified;      // in A's order, then those of B only in B's order, then B's folders
    // The entries of A that the findings name, kept here: A is not held whole.
    InventoryEntries entriesOfA;
    // Whether nothing differs and everything was verified.
    bool None() const;
};

// Matches paths exactly, byte for byte: letter case and Unicode form are part of a name (the first
// of B with a path wins). What a side has of a file is the best it knows: a record that A carried
// over from an earlier inventory is the file as it was then, and is compared as any other.
// - Non vérifié, whichever side has the file: a file that either side could not read (digest
//   "illisible"); one that B did not read but carried over from an earlier inventory (its record
//   named by B's structured comment « non lu »); one that only A has, below a folder that B could
//   not read; one that only B has, below a folder that A could not read (A had no baseline for
//   it: « non lu dans l'inventaire 1 »). Such a file is in no other section and never paired as a
//   move. Each folder that B could not read is listed there too, after the files, even when
//   neither side has anything below it.
// - Contenu modifié: sizes differ, or both digests are known (32 digits) and differ.
// - Date seule modifiée: otherwise, when the dates differ under the tolerance, both dates first
//   cut down to the coarser precision of the two entries (a date known to the minute equals any
//   date within that minute).
// - Déplacé ou renommé: a file gone from A and a file new in B with the same size (not 0) and the
//   same known digest, paired one to one; among several candidates of B, the one with the same
//   name (last path component, under key: the user's locale, letter case ignored) first, then the
//   first in path order (paths compared
//   byte by byte). The files of A pick in A's order. The paired files are no longer counted as new
//   or gone.
AuditResult AuditInventories(const Inventory& a, const Inventory& b, const NameKey& key,
                             const DateTolerance& tolerance);

// The same audit with inventory A handed over entry by entry, in its order, as it is read: only B
// is held whole (it must outlive the audit and its result). A's folders not read must be known
// from the start; an inventory file names them after its entries, so a caller reading A's file
// reads it once for them before. The key is kept until Finish.
class InventoryAudit {
public:
    InventoryAudit(const Inventory& b, std::vector<UnreadFolder> unreadInA, NameKey key,
                   const DateTolerance& tolerance);
    ~InventoryAudit();
    void Add(const InventoryEntryView& a);
    // Once A is read to its end: B's files that A lacks, and the moves.
    AuditResult Finish() &&;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The text of the audit: the two inventories' descriptions, each warning after "Attention : ",
// then the six sections, each with its title and count, "Néant" when empty:
//   Inventaire 1 : <descriptionA>
//   Inventaire 2 : <descriptionB>
//   Attention : <warning>
//
//   Nouveaux : 2
//     chemin
//   Disparus : 0
//     Néant
//   Contenu modifié : 2
//     chemin (taille 120 -> 135 octets)
//     chemin (taille 120 octets, MD5 différent)
//   Date seule modifiée : 1
//     chemin (2026-12-15T06:10:08Z -> 2026-12-16T06:10:08Z)
//   Déplacés ou renommés : 1
//     ancien\chemin -> nouveau\chemin
//   Non vérifiés : 3
//     chemin (fichier illisible dans l'inventaire 2)
//     chemin (non lu dans l'inventaire 2, repris d'un inventaire antérieur : fichier illisible : …)
//     dossier\ (dossier illisible dans l'inventaire 2 : …)
// Paths are B's (A's for the files gone), a folder's with a "\" after it. Lines without line ends;
// the caller writes them as its other text files.
StringList AuditText(const AuditResult& audit, const std::string& descriptionA, const std::string& descriptionB,
                     const StringList& warnings = {});

// The audit as CSV (byte-order mark, ";", CR LF, RFC 4180 quoting and paths as inventories write them):
//   categorie;chemin;ancien_chemin;taille_a;taille_b;modification_a;modification_b;raison
// one line per finding in the text's order, categorie being nouveau, disparu, contenu_modifie,
// date_modifiee, deplace or non_verifie; chemin is B's path (A's for disparu and for a file that
// only A has, the folder's path and "\" for a folder), ancien_chemin A's path for deplace and empty
// otherwise; the sizes and dates of the
// side(s) the finding has, empty otherwise; raison why a file was not verified, empty otherwise.
std::string AuditCsvBytes(const AuditResult& audit);
