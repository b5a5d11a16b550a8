/*
 * Checks how the files of a folder walk become an inventory, and what is later drawn from one: its
 * origin, audit warnings, digests to reuse, records to carry over and a dated report. Walked files
 * pass through a sink that makes their paths relative and is used up when it finishes. The comment
 * line written at that point is also an input, since the folder, options and filters are parsed
 * back out of it. An earlier inventory is consulted in a fixed order: first once for each walked
 * file, then once for whatever the walk left unread.
 */
#include "inventory/inventory_listing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Whole seconds since 1970 in UTC, so tests add plain seconds to it: + 3661 is 01:01:01 on the
// same day.
constexpr std::int64_t Jan1st2010 = 1262304000;   // 2010-01-01T00:00:00Z
// 32 hexadecimal digits, the length of an MD5 digest, so both count as real digests, unlike
// "illisible" or an empty text.
const std::string DigestA(32, 'a'), DigestB(32, 'b');

// Two files of a walk of C:\Data (folder given, "" for an FTP login folder), digests as given.
std::vector<ListedFile> WalkedFiles(const std::string& folder, const std::string& digestA = "", const std::string& digestB = "") {
    // An empty folder gets no separator; otherwise the login folder's files would start with "\"
    // and no longer be relative paths.
    const std::string start = folder.empty() ? "" : folder + "\\";
    // Both files carry the same date text although their facts are one second apart. The entries
    // expected from the sink show that second, so dates come from the facts and not from the text.
    return {{start + "a.txt", "1 janvier 2010 0h 0mn 0s", digestA, {3, Jan1st2010, DatePrecision::Second}},
            {start + "sous\\b.txt", "1 janvier 2010 0h 0mn 0s", digestB, {0, Jan1st2010 + 1, DatePrecision::Second}}};
}

// Runs a sink through its whole life. The files are taken by value so that each can be moved into
// the sink, and Finish is called on an rvalue: the sink gives up its contents and is not used
// again.
Inventory InventoryOf(const std::string& folder, std::vector<ListedFile> files, std::string comment = "",
                      const std::vector<UnreadableFolder>& unreadableFolders = {}) {
    InventorySink sink(folder);
    for (ListedFile& file : files) sink.Add(std::move(file));
    return std::move(sink).Finish(std::move(comment), unreadableFolders);
}

}  // namespace

TEST(InventorySink, PathsBelowTheFolderWithFactsAndDigests) {
    const Inventory plain = InventoryOf("C:\\Data", WalkedFiles("C:\\Data"), "commentaire");
    EXPECT_EQ(plain.comments, (std::vector<std::string>{"commentaire"}));
    EXPECT_EQ(plain.entries, (InventoryEntries{{"a.txt", {3, Jan1st2010, DatePrecision::Second}, ""},
                                                          {"sous\\b.txt", {0, Jan1st2010 + 1, DatePrecision::Second}, ""}}));
    EXPECT_FALSE(HasDigests(plain));

    // One digest beside an "illisible" is enough for HasDigests, and the failed one keeps its word
    // in the entry instead of becoming empty.
    const Inventory digested = InventoryOf("C:\\Data", WalkedFiles("C:\\Data", DigestA, "illisible"));
    EXPECT_EQ(digested.entries[0].md5, DigestA);
    EXPECT_EQ(digested.entries[1].md5, "illisible");
    EXPECT_TRUE(HasDigests(digested));

    // The folders the walk could not read, below the listed one too.
    const Inventory partial = InventoryOf("C:\\Data", WalkedFiles("C:\\Data"), "", {{"C:\\Data\\privé", "Accès refusé"}});
    EXPECT_EQ(partial.unreadFolders, (std::vector<UnreadFolder>{{"privé", "Accès refusé"}}));

    // At the FTP login folder the paths are already below it.
    EXPECT_EQ(InventoryOf("", WalkedFiles("")).entries[0].path, "a.txt");
    // The prefix is removed with a backslash for an FTP folder too: "pub\sous\b.txt" becomes
    // "sous\b.txt", and the subfolder stays.
    EXPECT_EQ(InventoryOf("pub", WalkedFiles("pub")).entries[1].path, "sous\\b.txt");
}

// The optional parts vanish entirely when they have nothing to say: empty options leave no
// "(options : )", and the remark on server dates appears for FTP alone. 3661 seconds are 1 h, 1
// min and 1 s, so each field of the time shows its own value.
TEST(InventoryComment, NamesFolderMomentOptionsAndFtpDates) {
    EXPECT_EQ(InventoryComment("D:\\Archives", Jan1st2010 + 3661, "--md5", false),
              "Varnolet — inventaire de « D:\\Archives » le 2010-01-01T01:01:01Z (options : --md5)");
    EXPECT_EQ(InventoryComment("ftp://u@h/pub", Jan1st2010, "", true),
              "Varnolet — inventaire de « ftp://u@h/pub » le 2010-01-01T00:00:00Z ; dates du serveur lues comme UTC");
}

// The text must be reversible even when a folder or an option contains the marks that delimit it.
// In the fourth case the folder itself holds " » le " and a date, so stopping at the first such
// mark would give "D:\« x"; its options hold "(a)", so the first ")" does not end them either.
TEST(ParseInventoryComment, ReadsBackWhatInventoryCommentWrites) {
    struct Case {
        std::string folder, options;
        bool ftp;
    } cases[] = {
        {"D:\\Archives", "--md5", false},
        {"D:\\Archives", "", false},
        {"ftp://u@h/pub", "", true},
        {"D:\\« x » le 2010-01-01T00:00:00Z", "--md5 --exclure (a) --reprendre C:\\h.csv", false},
        {"E:\\", "--exclure *.tmp", true},
    };
    for (const auto& c : cases) {
        const auto origin = ParseInventoryComment(InventoryComment(c.folder, Jan1st2010, c.options, c.ftp));
        // Stops the test here on a failed parse, as the next lines dereference the optional.
        ASSERT_TRUE(origin) << c.folder;
        EXPECT_EQ(origin->folder, c.folder);
        EXPECT_EQ(origin->options, c.options);
        EXPECT_EQ(origin->ftp, c.ftp);
    }
    // A near miss is refused as a whole, with no partial origin: "hier" is not a date, and the
    // last text lacks the ")" that closes its options.
    for (const char* other : {"", "Varnolet", "autre programme", "Varnolet — inventaire de « D:\\A » le hier",
                              "Varnolet — inventaire de « D:\\A » le 2010-01-01T00:00:00Z (options : --md5"})
        EXPECT_FALSE(ParseInventoryComment(other)) << other;
}

// What remains is each filter with its value, in the order given. An option that is dropped takes
// its value with it, so the path after --reprendre does not stay behind.
TEST(FilterOptionsOf, TheFiltersAlone) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"--md5", ""},
        {"--md5 --reprendre D:\\hier.csv", ""},
        {"--exclure *.tmp", "--exclure *.tmp"},
        {"--md5 --exclure *.tmp --inclure docs/** --reprendre D:\\hier.csv", "--exclure *.tmp --inclure docs/**"},
    };
    for (const auto& [options, filters] : cases) EXPECT_EQ(FilterOptionsOf(options), filters) << options;
}

TEST(AuditWarnings, ContentsNotComparedAndOtherFilters) {
    // These inventories have a comment and no entries, so whether they have digests and which
    // filters they used can come only from the options in that comment.
    auto made = [](const std::string& options) {
        Inventory inventory;
        inventory.comments = {InventoryComment("D:\\A", Jan1st2010, options, false)};
        return inventory;
    };
    // --reprendre differs between the two but changes neither the digests nor the files chosen, so
    // it raises no warning.
    EXPECT_EQ(AuditWarnings(made("--md5"), made("--md5 --reprendre x.csv")), StringList{});
    EXPECT_EQ(AuditWarnings(made("--md5"), made("")),
              StringList{"contenus non comparés : l'inventaire 2 n'a pas d'empreintes MD5 (seules les tailles sont comparées)."});
    // Both warnings at once, in this order: contents, then filters. The side without filters is
    // called "aucun" rather than shown as empty quotes.
    EXPECT_EQ(AuditWarnings(made("--exclure *.tmp"), made("--md5")),
              (StringList{"contenus non comparés : l'inventaire 1 n'a pas d'empreintes MD5 (seules les tailles sont comparées).",
                          "filtres différents : inventaire 1 « --exclure *.tmp », inventaire 2 aucun (des fichiers peuvent "
                          "paraître nouveaux ou disparus)."}));
    // An inventory of another program: its entries tell whether it has digests.
    Inventory foreign;
    foreign.entries = {{"a", {1, 0, DatePrecision::Second}, DigestA}};
    EXPECT_EQ(AuditWarnings(made("--md5"), foreign), StringList{});
}

TEST(EarlierInventory, DigestsOnlyForTheSamePathSizeDateAndPrecision) {
    Inventory earlier;
    earlier.entries = {{"a.txt", {3, Jan1st2010, DatePrecision::Second}, DigestA},
                       {"b.txt", {3, Jan1st2010, DatePrecision::Second}, "illisible"},
                       {"c.txt", {3, Jan1st2010, DatePrecision::Second}, ""},
                       {"D.txt", {3, Jan1st2010, DatePrecision::Minute}, DigestB}};
    EarlierInventory digests(earlier);
    const FileFacts same{3, Jan1st2010, DatePrecision::Second};
    struct Case {
        const char* path;
        FileFacts facts;
        // Null where no digest may be given. A pointer tells that apart from an empty text and
        // refers to a constant that outlives the table.
        const std::string* expected;
    } cases[] = {
        {"a.txt", same, &DigestA},
        {"A.txt", same, nullptr},                                            // paths match exactly
        {"a.txt", {4, Jan1st2010, DatePrecision::Second}, nullptr},          // another size
        {"a.txt", {3, Jan1st2010 + 1, DatePrecision::Second}, nullptr},      // another date
        {"b.txt", same, nullptr},                                            // "illisible" is no digest
        {"c.txt", same, nullptr},                                            // nor is nothing
        {"D.txt", same, nullptr},                                            // another precision
        {"absent.txt", same, nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> found = digests.TakeDigest(c.path, c.facts);
        if (c.expected)
            EXPECT_EQ(found, *c.expected) << c.path;
        else
            EXPECT_EQ(found, std::nullopt) << c.path;
    }
    // Same path and facts as the first case, which already took this digest.
    EXPECT_EQ(digests.TakeDigest("a.txt", same), std::nullopt);   // each digest is taken once
}

// Tonight's walk could not read a file (held by another program) nor two folders ("scans" not at
// all, "part" not to its end): what the earlier inventory knew of them is carried over with the
// facts known then, and each such record gets a mark saying why it was not read.
TEST(EarlierInventory, CarriesOverWhatTheWalkCouldNotRead) {
    constexpr auto S = DatePrecision::Second;
    // The two sets differ in size and date, so each expected record shows whether it came from the
    // earlier inventory or from tonight's walk.
    const FileFacts then{3, Jan1st2010, S}, now{5, Jan1st2010 + 60, S};
    Inventory earlier;
    earlier.entries = {{"tenu.db", then, DigestA},
                       {"illisible.txt", then, "illisible"},
                       {"lu.txt", then, DigestA},
                       {"scans\\s1.pdf", then, DigestA},
                       {"scans2\\x.txt", then, DigestA},
                       {"part\\lu.txt", then, DigestA},
                       {"part\\non lu.txt", then, ""},
                       {"scans\\sous\\s2.pdf", then, "illisible"},
                       {"parti.txt", then, DigestA}};
    EarlierInventory carrier(earlier);
    const std::vector<InventoryEntry> walked = {{"tenu.db", now, "illisible"},        // carried: its digest is known
                                                {"illisible.txt", now, "illisible"},  // no digest was known: as walked
                                                {"lu.txt", now, DigestB},
                                                {"nouveau.txt", now, "illisible"},    // nothing known of it
                                                {"scans2\\x.txt", now, DigestB},
                                                {"part\\lu.txt", now, DigestB}};
    std::vector<InventoryEntry> records;
    for (const auto& file : walked) {
        // Must be called for every walked file before CarryOver: "part\lu.txt" lies in an unread
        // folder, yet it is not carried over, since the walk did reach it. For "tenu.db" the old
        // digest comes back with the old size and date it was computed for, not with tonight's.
        const InventoryEntryView record = carrier.RecordOf({file.path, file.facts, file.md5});
        // The view does not own its texts, so they are copied into strings to be compared at the
        // end.
        records.push_back({std::string(record.path), record.facts, std::string(record.md5)});
    }
    const std::vector<UnreadFile> unreadFiles = {
        {"tenu.db", "Violation de partage"}, {"illisible.txt", "Violation de partage"}, {"nouveau.txt", ""}};
    const std::vector<UnreadFolder> unreadFolders = {{"scans", "Accès refusé"}, {"part", ""}};
    // Hands over only records below an unread folder that the walk did not meet. "parti.txt"
    // begins like "part" but is not below it, so it is dropped as a file that is gone.
    const std::vector<CarriedRecord> marks = carrier.CarryOver(unreadFiles, unreadFolders, [&](const InventoryEntryView& record) {
        records.push_back({std::string(record.path), record.facts, std::string(record.md5)});
    });

    EXPECT_EQ(records, (std::vector<InventoryEntry>{{"tenu.db", then, DigestA},
                                                    {"illisible.txt", now, "illisible"},
                                                    {"lu.txt", now, DigestB},
                                                    {"nouveau.txt", now, "illisible"},
                                                    {"scans2\\x.txt", now, DigestB},
                                                    {"part\\lu.txt", now, DigestB},
                                                    {"scans\\s1.pdf", then, DigestA},
                                                    {"part\\non lu.txt", then, ""},
                                                    {"scans\\sous\\s2.pdf", then, "illisible"}}));
    // "tenu.db" was already recorded by RecordOf but still gets its mark; "illisible.txt" and
    // "nouveau.txt" get none, as their records are tonight's. Marks below folders follow the order
    // of the earlier inventory, not that of the folders, and an empty reason leaves out the " : "
    // as well.
    EXPECT_EQ(marks, (std::vector<CarriedRecord>{{"tenu.db", "fichier illisible : Violation de partage"},
                                                 {"scans\\s1.pdf", "dossier « scans » illisible : Accès refusé"},
                                                 {"part\\non lu.txt", "dossier « part » illisible"},
                                                 {"scans\\sous\\s2.pdf", "dossier « scans » illisible : Accès refusé"}}));

    // Another night without anything left unread carries nothing over.
    EarlierInventory quiet(earlier);
    // No file was walked here, so every earlier record is missing; with nothing unread they count
    // as gone, and the callback must not run.
    EXPECT_EQ(quiet.CarryOver({}, {}, [](const InventoryEntryView&) { ADD_FAILURE(); }), std::vector<CarriedRecord>{});
}

TEST(ReportOfInventory, LocalDatesToTwoSecondsUnderTheFirstComment) {
    Inventory inventory;
    inventory.comments = {"Varnolet — inventaire de « D:\\A »", "autre"};
    inventory.entries = {{"a.txt", {3, Jan1st2010 + 7, DatePrecision::Second}, ""},
                         {"b\\c.txt", {3, Jan1st2010 + 86399, DatePrecision::Minute}, ""}};
    // The offset is in ten-millionths of a second. LL makes the product 64-bit: 36,000,000,000
    // does not fit in 32 bits.
    const std::int64_t oneHour = 3600LL * 10'000'000;
    const Report report = ReportOfInventory(inventory, oneHour, FrenchMonthNames());
    EXPECT_EQ(report.header, "Varnolet — inventaire de « D:\\A »");
    ASSERT_EQ(report.entries.size(), 2u);
    EXPECT_EQ(report.entries[0].name, "a.txt");
    // 0:00:07 UTC plus one hour is 1:00:07, rounded down to an even second: 6.
    EXPECT_EQ(report.entries[0].dateText, "1 janvier 2010 1h 0mn 6s");
    // 23:59:59 plus one hour passes midnight, so the day changes too: 0:59:59 on the 2nd, written
    // as 58 s. Minute precision does not remove the seconds.
    EXPECT_EQ(report.entries[1].dateText, "2 janvier 2010 0h 59mn 58s");
}
