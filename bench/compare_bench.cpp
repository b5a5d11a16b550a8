// Comparison of two reports of N entries (report 2 about as many), names matched under the user's locale.
//   compare-bench.exe [ENTRIES...]   (default: 10000 100000 1000000)
// About 1% of the names are only in report 1, 1% only in report 2, 2% have another date in report 2
// and 5% are spelled with other letter case in report 2 (accented capitals included).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "reports/report_comparison.h"
#include "win/locale_info.h"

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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<std::size_t>(std::wcstoull(argv[i], nullptr, 10)));
    if (sizes.empty()) sizes = {10000, 100000, 1000000};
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
            for (const auto& entry : pair.report2.entries) key(entry.name);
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
