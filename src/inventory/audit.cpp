#include "inventory/audit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "listing/local_walk.h"
#include "text/first_index_table.h"

namespace {

constexpr std::size_t None = FirstIndexTable::None;

std::int64_t SecondsPer(DatePrecision precision) {
    switch (precision) {
        case DatePrecision::Minute: return 60;
        case DatePrecision::Day: return 86400;
        case DatePrecision::Second: break;
    }
    return 1;
}

// The time cut down to the start of its minute or day (before 1970 too).
std::int64_t CutDown(std::int64_t seconds, std::int64_t unit) {
    const std::int64_t remainder = seconds % unit;
    return seconds - (remainder < 0 ? remainder + unit : remainder);
}

bool ContentChanged(const InventoryEntryView& a, const InventoryEntryView& b) {
    return a.facts.size != b.facts.size || (IsDigestText(a.md5) && IsDigestText(b.md5) && a.md5 != b.md5);
}

bool SameDateOf(const FileFacts& a, const FileFacts& b, const DateTolerance& tolerance) {
    const std::int64_t unit = std::max(SecondsPer(a.precision), SecondsPer(b.precision));
    return SameTime(CutDown(a.modifiedUtc, unit), CutDown(b.modifiedUtc, unit), tolerance);
}

std::string_view LastComponent(std::string_view path) {
    const std::size_t separator = path.rfind('\\');
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// Size and digest as one text of fixed length: the key of a group of files of the same content.
constexpr std::size_t ContentKeyLength = 32 + sizeof(std::int64_t);

void AppendContentKey(std::string& keys, const InventoryEntryView& entry) {
    keys += entry.md5;
    char size[sizeof(std::int64_t)];
    std::memcpy(size, &entry.facts.size, sizeof size);
    keys.append(size, sizeof size);
}

bool CanMove(const InventoryEntryView& entry) { return entry.facts.size != 0 && IsDigestText(entry.md5); }

// The files new in B that files gone from A may have become. They are grouped by content (size
// and digest), each group in path order; within a group, the files of each name (under key) are
// chained in path order too. Each pick skips the files already taken from where the last one
// stopped, so the picks together take linear time, however many files share one content.
class MoveCandidates {
public:
    MoveCandidates(const Inventory& b, const std::vector<std::size_t>& newInB, NameKey key)
        : b_(b), key_(std::move(key)) {
        for (const std::size_t k : newInB)
            if (CanMove(b.entries[k])) entries_.push_back(k);
        contentKeys_.reserve(entries_.size() * ContentKeyLength);
        for (const std::size_t k : entries_) AppendContentKey(contentKeys_, b.entries[k]);
        byContent_.emplace(entries_.size(), [this](std::size_t i) {
            return std::string_view(contentKeys_).substr(i * ContentKeyLength, ContentKeyLength);
        });
        GroupByContent();
        ChainNames();
    }

    MoveCandidates(const MoveCandidates&) = delete;   // byContent_ reads contentKeys_

    // The index in B of the file that the file of A became, taken out of the candidates; or None.
    std::size_t Take(const InventoryEntryView& a) {
        if (!CanMove(a)) return None;
        std::string contentKey;
        AppendContentKey(contentKey, a);
        const std::size_t leader = byContent_->Find(contentKey);
        if (leader == None) return None;
        Group& group = groups_[leader];
        if (group.remaining == 0) return None;
        std::size_t member = None;
        if (group.remaining > 1) member = NextOfName(leader, a);
        if (member == None) member = NextFree(group);
        used_[member] = true;
        --group.remaining;
        return entries_[members_[member]];
    }

private:
    struct Group {
        std::size_t begin = 0, end = 0;   // its members: members_[begin, end), in path order
        std::size_t next = 0;             // no member before it is free
        std::size_t remaining = 0;
    };

    // members_ lists the candidates (indices in entries_) group after group, each group in path order.
    void GroupByContent() {
        groups_.resize(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i) ++groups_[byContent_->FirstIndexOf(i)].remaining;
        std::size_t at = 0;
        for (auto& group : groups_) {
            group.begin = group.next = group.end = at;
            at += group.remaining;
        }
        members_.resize(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i) members_[groups_[byContent_->FirstIndexOf(i)].end++] = i;
        for (const auto& group : groups_) {
            std::sort(members_.begin() + group.begin, members_.begin() + group.end, [&](std::size_t x, std::size_t y) {
                return std::pair(b_.entries[entries_[x]].path, x) < std::pair(b_.entries[entries_[y]].path, y);
            });
        }
        used_.assign(entries_.size(), false);
    }

    // The name text of a member of a group of several: the group's leader, then the key of the name.
    std::string NameText(std::size_t leader, std::string_view name) const {
        std::string text(sizeof leader, '\0');
        std::memcpy(text.data(), &leader, sizeof leader);
        text += key_(std::string(name));
        return text;
    }

    // Only groups of several files need names.
    void ChainNames() {
        for (std::size_t leader = 0; leader < groups_.size(); ++leader) {
            const Group& group = groups_[leader];
            if (group.end - group.begin < 2) continue;
            for (std::size_t m = group.begin; m < group.end; ++m) {
                named_.push_back(m);
                nameTexts_.push_back(NameText(leader, LastComponent(b_.entries[entries_[members_[m]]].path)));
            }
        }
        byName_.emplace(ViewsOf(nameTexts_));
        nextOfName_.assign(named_.size(), None);
        chainStart_.assign(named_.size(), None);
        std::vector<std::size_t> chainEnd(named_.size(), None);
        for (std::size_t n = 0; n < named_.size(); ++n) {
            const std::size_t first = byName_->FirstIndexOf(n);
            if (chainEnd[first] == None) chainStart_[first] = n;
            else nextOfName_[chainEnd[first]] = n;
            chainEnd[first] = n;
        }
    }

    // The first free member of a's group with a's name, or None.
    std::size_t NextOfName(std::size_t leader, const InventoryEntryView& a) {
        const std::size_t first = byName_->Find(NameText(leader, LastComponent(a.path)));
        if (first == None) return None;
        std::size_t& n = chainStart_[first];
        while (n != None && used_[named_[n]]) n = nextOfName_[n];
        return n == None ? None : named_[n];
    }

    // The first free member of the group in path order.
    std::size_t NextFree(Group& group) {
        while (group.next < group.end && used_[group.next]) ++group.next;
        return group.next < group.end ? group.next : None;
    }

    const Inventory& b_;
    const NameKey key_;
    std::vector<std::size_t> entries_;        // indices in B of the candidates
    std::string contentKeys_;                 // one ContentKeyLength text per candidate
    std::optional<FirstIndexTable> byContent_;
    std::vector<Group> groups_;               // indexed by a group's first candidate
    std::vector<std::size_t> members_;
    std::vector<bool> used_;                  // by position in members_
    std::vector<std::size_t> named_;          // positions in members_ of the members of groups of several
    std::vector<std::string> nameTexts_;
    std::optional<FirstIndexTable> byName_;
    std::vector<std::size_t> chainStart_;     // by first index of a name: its first member that may be free
    std::vector<std::size_t> nextOfName_;
};

using Side = std::optional<InventoryEntryView>;

bool Unreadable(const Side& entry) { return entry && entry->md5 == UnreadableDigest; }

// "dossier « X » illisible", "dossier listé illisible", with the reason after the side's words.
std::string FolderNotRead(const UnreadFolder& folder, const std::string& side) {
    std::string text = folder.path.empty() ? "dossier listé illisible" : "dossier « " + folder.path + " » illisible";
    text += side;
    if (!folder.reason.empty()) text += " : " + folder.reason;
    return text;
}

// What the audit knows of what each side could not read.
struct NotRead {
    NotRead(const std::vector<UnreadFolder>& foldersOfA, const Inventory& b)
        : foldersOfA(foldersOfA), foldersOfB(b.unreadFolders), carriedInB(b.carried), carriedPathsInB([&b] {
              std::vector<std::string_view> paths;
              for (const auto& record : b.carried) paths.push_back(record.path);
              return paths;
          }()) {}

    const UnreadFolderIndex foldersOfA, foldersOfB;
    const std::vector<CarriedRecord>& carriedInB;
    const FirstIndexTable carriedPathsInB;
};

// Why a file that A, B or both have cannot be verified; nothing when it can. What a side has is
// the best it knows of the file (a record of A carried over from an earlier night is the file as
// it was then): a file is compared whenever both have it, unless B carried its record over
// instead of reading it, or a side could not read it at all.
std::optional<std::string> UnverifiedReason(const Side& a, const Side& b, const NotRead& notRead) {
    const std::string_view path = a ? a->path : b->path;
    if (b) {
        const std::size_t carried = notRead.carriedPathsInB.Find(path);
        if (carried != None)
            return "non lu dans l'inventaire 2, repris d'un inventaire antérieur : " + notRead.carriedInB[carried].reason;
    } else if (const UnreadFolder* folder = notRead.foldersOfB.Above(path)) {
        return FolderNotRead(*folder, " dans l'inventaire 2");
    }
    // Without a baseline: A did not read the folder, so the file may have been there.
    if (!a)
        if (const UnreadFolder* folder = notRead.foldersOfA.Above(path))
            return "non lu dans l'inventaire 1 : " + FolderNotRead(*folder, "");
    if (Unreadable(a) && Unreadable(b)) return "fichier illisible dans les deux inventaires";
    if (Unreadable(a)) return "fichier illisible dans l'inventaire 1";
    if (Unreadable(b)) return "fichier illisible dans l'inventaire 2";
    return std::nullopt;
}

// B's path, A's for a file that only A has; a folder's path with a "\" after it ("" for the
// listed folder).
std::string FindingPath(const AuditFinding& f) {
    if (f.folder) return f.folder->empty() ? std::string() : *f.folder + "\\";
    return std::string((f.b ? f.b : f.a)->path);
}

void AddSection(StringList& text, const char* title, const std::vector<AuditFinding>& findings,
                std::string (*line)(const AuditFinding&)) {
    text.push_back(std::string(title) + " : " + std::to_string(findings.size()));
    if (findings.empty()) text.push_back("  Néant");
    for (const auto& finding : findings) text.push_back("  " + line(finding));
}

std::string ContentLine(const AuditFinding& f) {
    const std::string sizeA = std::to_string(f.a->facts.size);
    if (f.a->facts.size == f.b->facts.size) return std::string(f.b->path) + " (taille " + sizeA + " octets, MD5 différent)";
    return std::string(f.b->path) + " (taille " + sizeA + " -> " + std::to_string(f.b->facts.size) + " octets)";
}

void AppendCsvLine(std::string& bytes, const char* category, const AuditFinding& f) {
    bytes += category;
    bytes += ';';
    bytes += CsvPathField(FindingPath(f));
    bytes += ';';
    if (f.category == AuditCategory::Moved) bytes += CsvPathField(f.a->path);
    for (const Side* side : {&f.a, &f.b}) {
        bytes += ';';
        if (*side) bytes += std::to_string((*side)->facts.size);
    }
    for (const Side* side : {&f.a, &f.b}) {
        bytes += ';';
        if (*side) bytes += IsoUtcText((*side)->facts.modifiedUtc);
    }
    bytes += ';';
    bytes += CsvField(f.reason);
    bytes += "\r\n";
}

}  // namespace

bool AuditResult::None() const {
    return newFiles.empty() && goneFiles.empty() && contentChanged.empty() && dateChanged.empty() && moved.empty() &&
           unverified.empty();
}

AuditResult AuditInventories(const Inventory& a, const Inventory& b, const NameKey& key,
                             const DateTolerance& tolerance) {
    InventoryAudit audit(b, a.unreadFolders, key, tolerance);
    for (const InventoryEntryView entry : a.entries) audit.Add(entry);
    return std::move(audit).Finish();
}

struct InventoryAudit::State {
    State(const Inventory& b, std::vector<UnreadFolder> unreadInA, NameKey key, const DateTolerance& tolerance)
        : b(b),
          key(std::move(key)),
          tolerance(tolerance),
          unreadFoldersOfA(std::move(unreadInA)),
          pathsOfB(b.entries.size(), [entries = &b.entries](std::size_t k) { return (*entries)[k].path; }),
          notRead(unreadFoldersOfA, b),
          matched(b.entries.size(), false) {}

    // A's entry kept for the findings.
    InventoryEntryView Keep(const InventoryEntryView& entryA) {
        audit.entriesOfA.push_back(entryA);
        return audit.entriesOfA[audit.entriesOfA.size() - 1];
    }

    const Inventory& b;
    const NameKey key;
    const DateTolerance tolerance;
    const std::vector<UnreadFolder> unreadFoldersOfA;
    const FirstIndexTable pathsOfB;
    const NotRead notRead;
    // The first entries of B that a path of A matched: B's paths without a match are then those
    // whose first entry stays unmarked.
    std::vector<bool> matched;
    std::vector<std::size_t> goneFromA;   // indices in audit.entriesOfA
    AuditResult audit;
};

InventoryAudit::InventoryAudit(const Inventory& b, std::vector<UnreadFolder> unreadInA, NameKey key,
                               const DateTolerance& tolerance)
    : state_(std::make_unique<State>(b, std::move(unreadInA), std::move(key), tolerance)) {}

InventoryAudit::~InventoryAudit() = default;

void InventoryAudit::Add(const InventoryEntryView& entryA) {
    State& s = *state_;
    const std::size_t k = s.pathsOfB.Find(entryA.path);
    const Side entryB = k == None ? Side() : s.b.entries[k];
    if (k != None) s.matched[k] = true;
    if (auto reason = UnverifiedReason(entryA, entryB, s.notRead)) {
        s.audit.unverified.push_back({AuditCategory::Unverified, s.Keep(entryA), entryB, std::move(*reason)});
    } else if (!entryB) {
        s.Keep(entryA);
        s.goneFromA.push_back(s.audit.entriesOfA.size() - 1);
    } else if (ContentChanged(entryA, *entryB)) {
        s.audit.contentChanged.push_back({AuditCategory::ContentChanged, s.Keep(entryA), entryB});
    } else if (!SameDateOf(entryA.facts, entryB->facts, s.tolerance)) {
        s.audit.dateChanged.push_back({AuditCategory::DateChanged, s.Keep(entryA), entryB});
    }
}

AuditResult InventoryAudit::Finish() && {
    State& s = *state_;
    const InventoryEntries& b = s.b.entries;
    AuditResult& audit = s.audit;
    std::vector<std::size_t> newInB;
    for (std::size_t k = 0; k < b.size(); ++k) {
        if (s.matched[s.pathsOfB.FirstIndexOf(k)]) continue;
        if (auto reason = UnverifiedReason(std::nullopt, b[k], s.notRead))
            audit.unverified.push_back({AuditCategory::Unverified, std::nullopt, b[k], std::move(*reason)});
        else
            newInB.push_back(k);
    }
    // What B could not read may hold anything, even where A had nothing.
    for (const UnreadFolder& folder : s.b.unreadFolders) {
        std::string reason = folder.path.empty() ? "dossier listé illisible" : "dossier illisible";
        reason += " dans l'inventaire 2";
        if (!folder.reason.empty()) reason += " : " + folder.reason;
        audit.unverified.push_back({AuditCategory::Unverified, std::nullopt, std::nullopt, std::move(reason), folder.path});
    }

    MoveCandidates candidates(s.b, newInB, s.key);
    std::vector<bool> moved(b.size(), false);
    for (const std::size_t i : s.goneFromA) {
        const InventoryEntryView entryA = audit.entriesOfA[i];
        const std::size_t k = candidates.Take(entryA);
        if (k == None) {
            audit.goneFiles.push_back({AuditCategory::Gone, entryA, std::nullopt});
        } else {
            audit.moved.push_back({AuditCategory::Moved, entryA, b[k]});
            moved[k] = true;
        }
    }
    for (const std::size_t k : newInB)
        if (!moved[k]) audit.newFiles.push_back({AuditCategory::New, std::nullopt, b[k]});
    return std::move(audit);
}

StringList AuditText(const AuditResult& audit, const std::string& descriptionA, const std::string& descriptionB,
                     const StringList& warnings) {
    StringList text = {"Inventaire 1 : " + descriptionA, "Inventaire 2 : " + descriptionB};
    for (const auto& warning : warnings) text.push_back("Attention : " + warning);
    text.push_back("");
    text.reserve(text.size() + 12 + audit.newFiles.size() + audit.goneFiles.size() + audit.contentChanged.size() +
                 audit.dateChanged.size() + audit.moved.size() + audit.unverified.size());
    AddSection(text, "Nouveaux", audit.newFiles, [](const AuditFinding& f) { return std::string(f.b->path); });
    AddSection(text, "Disparus", audit.goneFiles, [](const AuditFinding& f) { return std::string(f.a->path); });
    AddSection(text, "Contenu modifié", audit.contentChanged, ContentLine);
    AddSection(text, "Date seule modifiée", audit.dateChanged, [](const AuditFinding& f) {
        return std::string(f.b->path) + " (" + IsoUtcText(f.a->facts.modifiedUtc) + " -> " + IsoUtcText(f.b->facts.modifiedUtc) +
               ")";
    });
    AddSection(text, "Déplacés ou renommés", audit.moved,
               [](const AuditFinding& f) { return std::string(f.a->path) + " -> " + std::string(f.b->path); });
    AddSection(text, "Non vérifiés", audit.unverified, [](const AuditFinding& f) {
        const std::string path = FindingPath(f);
        return path.empty() ? "(" + f.reason + ")" : path + " (" + f.reason + ")";
    });
    return text;
}

std::string AuditCsvBytes(const AuditResult& audit) {
    std::string bytes = "\xEF\xBB\xBF" "categorie;chemin;ancien_chemin;taille_a;taille_b;modification_a;modification_b;raison\r\n";
    const std::pair<const char*, const std::vector<AuditFinding>*> sections[] = {
        {"nouveau", &audit.newFiles},
        {"disparu", &audit.goneFiles},
        {"contenu_modifie", &audit.contentChanged},
        {"date_modifiee", &audit.dateChanged},
        {"deplace", &audit.moved},
        {"non_verifie", &audit.unverified},
    };
    for (const auto& [category, findings] : sections)
        for (const auto& finding : *findings) AppendCsvLine(bytes, category, finding);
    return bytes;
}
