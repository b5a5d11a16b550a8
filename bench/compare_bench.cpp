// Comparison of two reports of N entries (report 2 about as many), names matched under the user's locale.
//   compare-bench.exe [ENTRIES...]           (default: 10000 100000 1000000)
// About 1% of the names are only in report 1, 1% only in report 2, 2% have another date in report 2
// and 5% are spelled with other letter case in report 2 (accented capitals included).
//
// The audit of two inventories against the comparison of two reports, each read from its file's bytes:
//   compare-bench.exe --audit [ENTRIES...]   (default: 10000 100000 1000000)
// Inventories of N entries each: 1% of the files moved to another folder, 1% changed (size, digest
// or date in turn), 5% spelled with other letter case in B (moves too: the audit matches paths byte
// for byte); the reports are those of the comparison.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cwchar>
#include <string_view>
#include <string>
#include <vector>

#include "inventory/audit.h"
#include "inventory/inventory_file.h"
#include "reports/report_comparison.h"
#include "win/locale_info.h"
#include "win/text_encoding.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

const char* const Folders[] = {"Documents", "Photos",   "Projets",        "Archives",      "Comptabilité",
                               "Été 2023",  "Réunions", "Données brutes", "Présentations", "CLIENTS",
                               "Équipe",    "Reçus",    "Bibliothèque",   "Vidéos",        "Noël"};
const char* const Stems[] = {"Facture", "Relevé",  "Compte-rendu", "photo", "Rapport annuel",
                             "Brouillon", "Notes de réunion", "Devis", "Théâtre", "IMG"};
const char* const Extensions[] = {".pdf", ".docx", ".JPG", ".xlsx", ".txt", ".Mp4"};

// A relative path of two to five folders, unique through its number.
std::string FileName(std::size_t i) {
    std::string name;
    std::size_t mix = i * 2654435761u;
    const std::size_t depth = 2 + mix % 4;
    for (std::size_t level = 0; level < depth; ++level) {
        mix = mix / 7 + level * 31;
        name += Folders[mix % std::size(Folders)];
        name += '\\';
    }
    name += Stems[i % std::size(Stems)];
    name += ' ';
    name += std::to_string(i);
    name += Extensions[i % std::size(Extensions)];
    return name;
}

// The same name in capitals: ASCII letters and the accented lower-case letters of Latin-1.
std::string InCapitals(std::string name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 'a' && c <= 'z') name[i] = static_cast<char>(c - 32);
        if (c != 0xC3 || i + 1 == name.size()) continue;
        const unsigned char next = static_cast<unsigned char>(name[++i]);   // "à" (C3 A0) to "þ" (C3 BE)
        if (next >= 0xA0 && next <= 0xBE && next != 0xB7) name[i] = static_cast<char>(next - 0x20);
    }
    return name;
}

std::string DateText(std::size_t i, int year) {
    const LocalDateTime t{year, int(1 + i % 12), int(1 + i % 28), int(i % 24), int(i / 24 % 60), int(i / 7 % 60)};
    return ListingDateFormat(t, FrenchMonthNames());
}

struct Pair {
    Report report1, report2;
    std::size_t onlyIn1 = 0, onlyIn2 = 0, modified = 0;
};

Pair MakeReports(std::size_t entries) {
    Pair pair;
    pair.report1.header = "Archives - 1 mars 2024 10h 0mn 0s";
    pair.report2.header = "Archives - 5 mars 2024 11h 30mn 0s";
    pair.report1.entries.reserve(entries);
    pair.report2.entries.reserve(entries);
    for (std::size_t i = 0; pair.report1.entries.size() < entries; ++i) {
        const std::string name = FileName(i);
        const std::string date = DateText(i, 2020);
        if (i % 100 == 0) {
            pair.report1.entries.push_back({name, date});
            ++pair.onlyIn1;
        } else if (i % 100 == 1) {
            pair.report2.entries.push_back({name, date});
            ++pair.onlyIn2;
        } else {
            pair.report1.entries.push_back({name, date});
            const bool modified = i % 50 == 2;
            pair.report2.entries.push_back({i % 20 == 3 ? InCapitals(name) : name, DateText(i, modified ? 2023 : 2020)});
            pair.modified += modified;
        }
    }
    return pair;
}

// The lines of a comparison text: 26 of layout, then the entries, or "Néant" for an empty section.
std::size_t ExpectedLines(const Pair& pair) {
    auto section = [](std::size_t count) { return count == 0 ? 1 : count; };
    return 26 + section(pair.onlyIn1) + section(pair.onlyIn2) + section(pair.modified);
}

// The best of a few runs of work, in seconds.
template <typename Work>
double BestSeconds(int runs, Work work) {
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, Seconds(start));
    }
    return best;
}


// A fake digest: 32 hexadecimal digits that differ from one number to the next.
std::string Digest(std::uint64_t n) {
    static const char hex[] = "0123456789abcdef";
    std::string digest(32, '0');
    std::uint64_t mix = n * 0x9E3779B97F4A7C15u + 0x632BE59BD9B4E019u;
    for (int i = 0; i < 32; ++i) {
        if (i == 16) mix = (mix ^ (mix >> 29)) * 0xBF58476D1CE4E5B9u;
        digest[i] = hex[(mix >> (4 * (i % 16))) & 15];
    }
    return digest;
}

struct InventoryPair {
    Inventory a, b;
    std::size_t moved = 0, changed = 0, capitals = 0;
};

// Every hundredth file moved to another folder, the next one changed, by its size, its digest or
// its date in turn; one name in twenty written in capitals in B.
InventoryPair MakeInventories(std::size_t entries) {
    constexpr std::int64_t Start = 1577836800;   // 2020-01-01T00:00:00Z
    InventoryPair pair;
    pair.a.comments = {"Varnolet — inventaire de « C:\\Archives » le 2024-03-01T10:00:00Z (options : --md5)"};
    pair.b.comments = {"Varnolet — inventaire de « C:\\Archives » le 2024-03-05T11:30:00Z (options : --md5)"};
    pair.a.entries.reserve(entries);
    pair.b.entries.reserve(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::string name = FileName(i);
        InventoryEntry entry{name, {std::int64_t(1000 + i % 5000), Start + std::int64_t(i) * 17, DatePrecision::Second},
                             Digest(i)};
        pair.a.entries.push_back(entry);
        if (i % 100 == 0) {
            entry.path = "Rangé\\" + name;
            ++pair.moved;
        } else if (i % 100 == 1) {
            switch (i / 100 % 3) {
                case 0: ++entry.facts.size; break;
                case 1: entry.md5 = Digest(i + entries); break;
                default: entry.facts.modifiedUtc += 3 * 86400; break;
            }
            ++pair.changed;
        } else if (i % 20 == 3) {
            entry.path = InCapitals(name);
            ++pair.capitals;
        }
        pair.b.entries.push_back(std::move(entry));
    }
    return pair;
}

// The bytes of a report as the program writes it: its lines in the ANSI code page.
std::string ReportBytes(const Report& report) {
    StringList lines = {report.header};
    lines.reserve(report.entries.size() + 1);
    for (const auto& entry : report.entries) lines.push_back(std::string(entry.name) + " / " + std::string(entry.dateText));
    return TextFileBytes(lines);
}

Report ReadReport(std::string_view bytes) { return ParseReport(SplitTextLines(TextFromFileBytes(bytes))); }

int AuditBench(const std::vector<std::size_t>& sizes) {
    constexpr int Runs = 3;
    const MonthNames months = UserMonthNames();
    const NameKey key = LocaleNameKey;
    std::printf("%10s %14s %14s %14s %14s %8s\n", "entries", "reports (s)", "of it read", "audit (s)",
                "of it read", "ratio");
    for (const std::size_t entries : sizes) {
        std::string report1, report2, inventoryA, inventoryB;
        {
            const Pair reports = MakeReports(entries);
            report1 = ReportBytes(reports.report1);
            report2 = ReportBytes(reports.report2);
        }
        InventoryPair expected = MakeInventories(entries);
        inventoryA = InventoryFileBytes(expected.a);
        inventoryB = InventoryFileBytes(expected.b);

        // The reading's share: its best time among the runs.
        double reportsRead = 1e300, auditRead = 1e300;
        StringList comparison, auditText;
        AuditResult result;
        const double reports = BestSeconds(Runs, [&] {
            const auto start = std::chrono::steady_clock::now();
            const Report r1 = ReadReport(report1), r2 = ReadReport(report2);
            reportsRead = std::min(reportsRead, Seconds(start));
            comparison = CompareReports(r1, r2, key, months);
        });
        const double audit = BestSeconds(Runs, [&] {
            const auto start = std::chrono::steady_clock::now();
            const Inventory a = ParseInventory(inventoryA, "a.csv"), b = ParseInventory(inventoryB, "b.csv");
            auditRead = std::min(auditRead, Seconds(start));
            result = AuditInventories(a, b, key, {});
            auditText = AuditText(result, a.comments.front(), b.comments.front());
        });
        if (!(ParseInventory(inventoryA, "a.csv") == expected.a) || !(ParseInventory(inventoryB, "b.csv") == expected.b))
            std::printf("WARNING: an inventory reads back otherwise\n");
        std::printf("%10zu %14.2f %14.2f %14.2f %14.2f %8.2f\n", entries, reports, reportsRead, audit, auditRead,
                    audit / reports);
        const std::size_t changedFindings = result.contentChanged.size() + result.dateChanged.size();
        const std::size_t expectedMoves = expected.moved + expected.capitals;
        if (result.moved.size() != expectedMoves || changedFindings != expected.changed || !result.newFiles.empty() ||
            !result.goneFiles.empty())
            std::printf("WARNING: %zu moved, %zu changed, %zu new, %zu gone instead of %zu moved, %zu changed\n",
                        result.moved.size(), changedFindings, result.newFiles.size(), result.goneFiles.size(),
                        expectedMoves, expected.changed);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool audit = argc > 1 && std::wstring_view(argv[1]) == L"--audit";
    std::vector<std::size_t> sizes;
    for (int i = audit ? 2 : 1; i < argc; ++i)
        sizes.push_back(static_cast<std::size_t>(std::wcstoull(argv[i], nullptr, 10)));
    if (sizes.empty()) sizes = {10000, 100000, 1000000};
    if (audit) return AuditBench(sizes);
    constexpr int Runs = 3;

    const MonthNames months = UserMonthNames();
    const NameKey key = LocaleNameKey;
    // "keys" is the time of the locale's key of every name of one report: the comparison needs it
    // at least for report 2 (report 1's names spelled as in report 2 reuse its keys).
    std::printf("%10s %15s %14s %10s %15s\n", "entries", "compare (s)", "entries/s", "keys (s)",
                "other (s)");
    for (std::size_t entries : sizes) {
        const Pair pair = MakeReports(entries);
        const double keys = BestSeconds(Runs, [&] {
            std::string name;
            for (const auto& entry : pair.report2.entries) {
                name.assign(entry.name);
                key(name);
            }
        });
        StringList text;
        const double compare = BestSeconds(Runs, [&] { text = CompareReports(pair.report1, pair.report2, key, months); });
        std::printf("%10zu %15.2f %14.0f %10.2f %15.2f\n", entries, compare, entries / compare, keys, compare - keys);
        if (text.size() != ExpectedLines(pair))
            std::printf("WARNING: %zu lines instead of %zu\n", text.size(), ExpectedLines(pair));
        std::fflush(stdout);
    }
    return 0;
}
