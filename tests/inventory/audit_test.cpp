/*
 * Checks that an audit of two inventories, A and B, puts each difference in the right list, and
 * that the text and CSV made from the result say the same. Entries built by E go through Audit to
 * AuditInventories, and Summarize turns the result into a Summary of plain strings that a table of
 * expected values can be compared with. The tests on unread folders and carried-over records build
 * their inventories directly, since Audit fills in entries alone. SmallAudit is the shared sample
 * for the two output formats. The last tests drive InventoryAudit by hand: B at construction, the
 * entries of A through Add, then Finish once.
 */
#include "inventory/audit.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// Letter case ignored the simple way: enough for ASCII names.
std::string LowerKey(const std::string& name) {
    std::string key = name;
    // std::tolower accepts only values that fit an unsigned char (or EOF). The bytes of an
    // accented UTF-8 name are negative where char is signed, so without the inner cast the call
    // would be undefined.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// X is the default digest of E and Y stands for another content. Neither may lose a character: a
// digest has 32, and other texts such as "illisible" or "" are used for files without a known
// content.
const std::string X = "0cc175b9c0f1b6a831c399e269772661";
const std::string Y = "92eb5ffee6ae2fec3ad71c777531578f";
// The offsets in the date cases count from here: T - 8 is 06:10:00, T + 51 is 06:10:59 and T + 52
// is 06:11:00. T - 22208 is midnight (6 × 3600 + 10 × 60 + 8 = 22208), and T + 64191 is 23:59:59
// of the same day.
constexpr std::int64_t T = 1797401408;   // 2026-12-16T06:10:08Z
constexpr auto S = DatePrecision::Second;
constexpr auto Min = DatePrecision::Minute;
constexpr auto Day = DatePrecision::Day;

// With the defaults, two entries of different paths have the same non-zero size and the same
// digest, so they pair as a move when one is only in A and the other only in B. A case that wants
// a file new or gone must change the size or the digest, or leave the other side without a free
// partner.
InventoryEntry E(std::string path, std::int64_t size = 10, std::string md5 = X, std::int64_t modified = T,
                 DatePrecision precision = S) {
    // Positional: path, then the facts (size, modification time, precision), then the digest,
    // which is not the order of the parameters.
    return {std::move(path), {size, modified, precision}, std::move(md5)};
}

// An audit as texts: paths of B (A for the files gone), "A -> B" for moves, "path (reason)" for
// the files not verified and "folder\ (reason)" for the folders.
struct Summary {
    // The tables fill these by position, so reordering them changes the meaning of the
    // expectations: {{"c"}, {"b"}, {}, {}, {}} says c is new and b gone, and the sixth list, left
    // out, is empty. Other cases name just the lists they need, as in {.goneFiles = {"x"}}.
    StringList newFiles = {}, goneFiles = {}, contentChanged = {}, dateChanged = {}, moved = {}, unverified = {};
    // Compares the lists element by element, so the order of the findings is tested too, not just
    // which ones there are.
    bool operator==(const Summary&) const = default;
};

// GoogleTest finds this through the namespace of Summary and prints both sides of a failed
// comparison with it; without it a failure would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Summary& s) {
    auto list = [&](const char* title, const StringList& paths) {
        out << title << ":";
        // The brackets mark where each path starts and ends, as paths and reasons may hold spaces
        // and commas.
        for (const auto& path : paths) out << " [" << path << "]";
        out << "  ";
    };
    list("new", s.newFiles);
    list("gone", s.goneFiles);
    list("content", s.contentChanged);
    list("date", s.dateChanged);
    list("moved", s.moved);
    list("unverified", s.unverified);
    return out;
}

// Copies each path into a string of its own, so that the Summary stays valid after the inventories
// are gone, as they are when Audit returns.
Summary Summarize(const AuditResult& audit) {
    Summary s;
    // A new file has a record in B alone and a gone one in A alone, so each loop reads the side
    // that exists. For changed files either side would do, since they were matched by the same
    // path.
    for (const auto& f : audit.newFiles) s.newFiles.emplace_back(f.b->path);
    for (const auto& f : audit.goneFiles) s.goneFiles.emplace_back(f.a->path);
    for (const auto& f : audit.contentChanged) s.contentChanged.emplace_back(f.b->path);
    for (const auto& f : audit.dateChanged) s.dateChanged.emplace_back(f.b->path);
    for (const auto& f : audit.moved) s.moved.push_back(std::string(f.a->path) + " -> " + std::string(f.b->path));
    for (const auto& f : audit.unverified) {
        // A finding here is either a folder or a file. The backslash tells the folder apart, and
        // turns the empty name of the listed folder itself into "\". For a file, B's record is
        // taken if there is one, else A's.
        const std::string path = f.folder ? *f.folder + "\\" : std::string((f.b ? f.b : f.a)->path);
        s.unverified.push_back(path + " (" + f.reason + ")");
    }
    return s;
}

// Keeps the order given, which the expectations rely on: moves, for one, are listed in the order
// of A.
InventoryEntries Entries(const std::vector<InventoryEntry>& entries) {
    InventoryEntries kept;
    for (const auto& entry : entries) kept.push_back(entry);
    return kept;
}

// The default tolerance forgives nothing: with it the case "date" reports a difference of one
// second.
Summary Audit(const std::vector<InventoryEntry>& a, const std::vector<InventoryEntry>& b, DateTolerance tolerance = {}) {
    // The empty first member is the heading lines. Unread folders and marks of carried-over
    // records are left out, hence empty.
    const Inventory inventoryA{{}, Entries(a)}, inventoryB{{}, Entries(b)};
    return Summarize(AuditInventories(inventoryA, inventoryB, LowerKey, tolerance));
}

// In both names a dot follows the last escape. A hexadecimal escape takes in every hexadecimal
// digit after it, so a letter from a to f or a digit in that place would become part of the
// escape.
const std::string Nfc = "caf\xC3\xA9.txt";     // é as one code point
const std::string Nfd = "cafe\xCC\x81.txt";    // e and the combining acute accent

}  // namespace

// The cases also fix which rule wins. An unreadable file is unverified even if size and date
// differ; a changed content hides a changed date; and a path found on both sides is compared
// there, so it takes no part in moves even when its content would fit.
TEST(AuditInventories, SortsEachDifferenceIntoItsCategory) {
    const DateTolerance twoSeconds{2, false};
    // The flag also accepts a shift of one hour either way, with the same margin around it: T -
    // 3602 is 2 seconds off the hour and passes, T + 3603 is 3 seconds off and is reported, and so
    // is T + 7200, two hours away.
    const DateTolerance hourShift{2, true};
    struct Case {
        const char* what;
        // Files gone from A choose in A's order. In "copies, one to one", a\1.jpg finds no file of
        // its name and takes the first by path, b\2.jpg; a\2.jpg then finds its namesake taken and
        // gets b\9.jpg; nothing is left for a\3.jpg, which is gone.
        std::vector<InventoryEntry> a, b;
        // Dates are cut to the coarser of the two precisions before the tolerance applies: T + 52
        // and the minute at T - 8 become 06:11 and 06:10, 60 seconds apart, which a tolerance of
        // 60 accepts. The cut rounds down for negative times as well, so -1 falls in the minute
        // that starts at -60.
        DateTolerance tolerance;
        // Just {} means that no difference of any kind is expected.
        Summary expected;
    } cases[] = {
        {"the same files", {E("a"), E("d\\b", 5, "")}, {E("d\\b", 5, ""), E("a")}, {}, {}},
        {"new and gone", {E("a"), E("b", 10, Y)}, {E("a"), E("c", 11, Y)}, {}, {{"c"}, {"b"}, {}, {}, {}}},
        {"size", {E("a", 10)}, {E("a", 11)}, {}, {{}, {}, {"a"}, {}, {}}},
        {"size, digests unknown", {E("a", 10, "")}, {E("a", 11, "")}, {}, {{}, {}, {"a"}, {}, {}}},
        {"digest", {E("a", 10, X)}, {E("a", 10, Y)}, {}, {{}, {}, {"a"}, {}, {}}},
        {"digest on one side only", {E("a", 10, X)}, {E("a", 10, "")}, {}, {}},
        // What a side could not read is verified neither way, whatever else differs.
        {"unreadable in A", {E("a", 10, "illisible")}, {E("a", 10, X)}, {},
         {{}, {}, {}, {}, {}, {"a (fichier illisible dans l'inventaire 1)"}}},
        {"unreadable in B, other size", {E("a", 10, X)}, {E("a", 11, "illisible", T + 9)}, {},
         {{}, {}, {}, {}, {}, {"a (fichier illisible dans l'inventaire 2)"}}},
        {"unreadable on both sides", {E("a", 10, "illisible")}, {E("a", 10, "illisible")}, {},
         {{}, {}, {}, {}, {}, {"a (fichier illisible dans les deux inventaires)"}}},
        {"unreadable, never new, gone or moved", {E("a", 10, "illisible"), E("b", 10, X)},
         {E("c", 10, "illisible"), E("d", 10, X)}, {},
         {{}, {}, {}, {}, {"b -> d"}, {"a (fichier illisible dans l'inventaire 1)", "c (fichier illisible dans l'inventaire 2)"}}},
        {"date", {E("a", 10, X, T)}, {E("a", 10, X, T + 1)}, {}, {{}, {}, {}, {"a"}, {}}},
        {"date, no digests", {E("a", 10, "", T)}, {E("a", 10, "", T - 1)}, {}, {{}, {}, {}, {"a"}, {}}},
        {"content counts before date", {E("a", 10, X, T)}, {E("a", 10, Y, T + 99)}, {}, {{}, {}, {"a"}, {}, {}}},
        // 06:10:08 is within the minute 06:10, 06:11:00 is not; the day holds every time of it.
        {"minute", {E("a", 10, X, T)}, {E("a", 10, X, T - 8, Min)}, {}, {}},
        {"minute, both sides", {E("a", 10, X, T, Min)}, {E("a", 10, X, T + 51, Min)}, {}, {}},
        {"next minute", {E("a", 10, X, T + 52)}, {E("a", 10, X, T - 8, Min)}, {}, {{}, {}, {}, {"a"}, {}}},
        {"day", {E("a", 10, X, T - 22208, Day)}, {E("a", 10, X, T + 64191)}, {}, {}},
        {"next day", {E("a", 10, X, T - 22208, Day)}, {E("a", 10, X, T + 64192)}, {}, {{}, {}, {}, {"a"}, {}}},
        {"minute before 1970", {E("a", 10, X, -60, Min)}, {E("a", 10, X, -1)}, {}, {}},
        {"tolerance", {E("a", 10, X, T), E("b", 10, X, T)}, {E("a", 10, X, T - 2), E("b", 10, X, T + 3)},
         twoSeconds, {{}, {}, {}, {"b"}, {}}},
        {"tolerance at the coarser precision", {E("a", 10, X, T + 52)}, {E("a", 10, X, T - 8, Min)},
         DateTolerance{60, false}, {}},
        {"hour shift", {E("a", 10, X, T), E("b", 10, X, T), E("c", 10, X, T), E("d", 10, X, T)},
         {E("a", 10, X, T + 3600), E("b", 10, X, T - 3602), E("c", 10, X, T + 3603), E("d", 10, X, T + 7200)},
         hourShift, {{}, {}, {}, {"c", "d"}, {}}},
        {"hour shift not asked", {E("a", 10, X, T)}, {E("a", 10, X, T + 3600)}, twoSeconds, {{}, {}, {}, {"a"}, {}}},
        // Paths match byte for byte: letter case and Unicode form are part of a name.
        {"letter case", {E("Dossier\\A.txt", 10, X)}, {E("dossier\\a.TXT", 10, Y)}, {},
         {{"dossier\\a.TXT"}, {"Dossier\\A.txt"}, {}, {}, {}}},
        {"twins of case", {E("Case.txt", 10, X), E("case.txt", 10, Y)}, {E("Case.txt", 10, X), E("case.txt", 10, Y)}, {}, {}},
        {"twins of form", {E(Nfc, 10, X), E(Nfd, 10, Y)}, {E(Nfd, 10, Y), E(Nfc, 10, X)}, {}, {}},
        {"one twin deleted", {E("Case.txt", 10, X), E("case.txt", 10, Y)}, {E("case.txt", 10, Y)}, {},
         {{}, {"Case.txt"}, {}, {}, {}}},
        {"renamed in case only", {E("Photo.JPG", 10, X)}, {E("photo.jpg", 10, X)}, {},
         {{}, {}, {}, {}, {"Photo.JPG -> photo.jpg"}}},
        {"renamed in form only", {E(Nfc, 10, X)}, {E(Nfd, 10, X)}, {}, {{}, {}, {}, {}, {Nfc + " -> " + Nfd}}},
        {"renamed in case, no digests", {E("Photo.JPG", 10, "")}, {E("photo.jpg", 10, "")}, {},
         {{"photo.jpg"}, {"Photo.JPG"}, {}, {}, {}}},
        {"first of B with the path", {E("a.txt"), E("A.TXT", 11)}, {E("A.txt"), E("a.txt", 12)}, {},
         {{"A.txt"}, {"A.TXT"}, {"a.txt"}, {}, {}}},
        {"move", {E("old\\x.jpg")}, {E("new\\x.jpg")}, {}, {{}, {}, {}, {}, {"old\\x.jpg -> new\\x.jpg"}}},
        {"rename", {E("a.jpg"), E("b")}, {E("b"), E("c.jpg")}, {}, {{}, {}, {}, {}, {"a.jpg -> c.jpg"}}},
        {"moved anywhere, in A's order", {E("z", 10, X), E("y", 20, Y)}, {E("b", 20, Y), E("a", 10, X)}, {},
         {{}, {}, {}, {}, {"z -> a", "y -> b"}}},
        {"empty files", {E("a", 0, "d41d8cd98f00b204e9800998ecf8427e")},
         {E("b", 0, "d41d8cd98f00b204e9800998ecf8427e")}, {}, {{"b"}, {"a"}, {}, {}, {}}},
        {"B without digests", {E("a", 10, X)}, {E("b", 10, "")}, {}, {{"b"}, {"a"}, {}, {}, {}}},
        {"A without digests", {E("a", 10, "")}, {E("b", 10, X)}, {}, {{"b"}, {"a"}, {}, {}, {}}},
        {"same digest, other size", {E("a", 10, X)}, {E("b", 11, X)}, {}, {{"b"}, {"a"}, {}, {}, {}}},
        {"a changed file is no candidate", {E("a", 10, X), E("b", 10, Y)}, {E("b", 10, X)}, {},
         {{}, {"a"}, {"b"}, {}, {}}},
        {"the same name first", {E("x\\photo.jpg")}, {E("b\\zzz.jpg"), E("c\\photo.jpg"), E("a\\other.jpg")}, {},
         {{"b\\zzz.jpg", "a\\other.jpg"}, {}, {}, {}, {"x\\photo.jpg -> c\\photo.jpg"}}},
        {"the same name under the key", {E("x\\Photo.JPG")}, {E("a\\z.jpg"), E("c\\photo.jpg")}, {},
         {{"a\\z.jpg"}, {}, {}, {}, {"x\\Photo.JPG -> c\\photo.jpg"}}},
        {"then path order", {E("x\\photo.jpg")}, {E("c\\b.jpg"), E("b\\c.jpg"), E("d\\a.jpg")}, {},
         {{"c\\b.jpg", "d\\a.jpg"}, {}, {}, {}, {"x\\photo.jpg -> b\\c.jpg"}}},
        {"path order among the same names", {E("x\\a.jpg")}, {E("c\\a.jpg"), E("b\\z.jpg"), E("b\\a.jpg")}, {},
         {{"c\\a.jpg", "b\\z.jpg"}, {}, {}, {}, {"x\\a.jpg -> b\\a.jpg"}}},
        {"copies, one to one", {E("a\\1.jpg"), E("a\\2.jpg"), E("a\\3.jpg")}, {E("b\\9.jpg"), E("b\\2.jpg")}, {},
         {{}, {"a\\3.jpg"}, {}, {}, {"a\\1.jpg -> b\\2.jpg", "a\\2.jpg -> b\\9.jpg"}}},
        {"copies of one name", {E("a\\1.jpg"), E("b\\1.jpg")}, {E("d\\1.jpg"), E("c\\1.jpg"), E("c\\2.jpg")}, {},
         {{"c\\2.jpg"}, {}, {}, {}, {"a\\1.jpg -> c\\1.jpg", "b\\1.jpg -> d\\1.jpg"}}},
    };
    // EXPECT rather than ASSERT, so one run reports every failing case, each with its name.
    for (const auto& c : cases) EXPECT_EQ(Audit(c.a, c.b, c.tolerance), c.expected) << c.what;
}

// Thousands of copies of one file moved to another folder: each is paired with the copy of its own
// name, wherever that copy stands in B.
TEST(AuditInventories, PairsManyCopiesByName) {
    // All the entries share one size and one digest, so every file of B is a candidate for every
    // file of A. Comparing them pair by pair would take about 20,000 × 20,001, or 400 million,
    // steps.
    constexpr int Copies = 20000;
    std::vector<InventoryEntry> a, b;
    for (int i = 0; i < Copies; ++i) {
        a.push_back(E("avant\\" + std::to_string(i) + ".jpg"));
        // Numbered backwards, so that pairing by position would fail: 0.jpg is first in A but
        // comes after 19,999 others in B.
        b.push_back(E("après\\" + std::to_string(Copies - 1 - i) + ".jpg"));
    }
    // One candidate too many, with the same content but a name that A does not have. It must be
    // the one left over as new.
    b.push_back(E("après\\en plus.jpg"));
    const Summary summary = Audit(a, b);
    // ASSERT stops the test here if moves are missing; the loop below would otherwise index past
    // the end of the list.
    ASSERT_EQ(summary.moved.size(), std::size_t(Copies));
    for (int i = 0; i < Copies; ++i)
        EXPECT_EQ(summary.moved[i], "avant\\" + std::to_string(i) + ".jpg -> après\\" + std::to_string(i) + ".jpg");
    EXPECT_EQ(summary.newFiles, StringList{"après\\en plus.jpg"});
    EXPECT_TRUE(summary.goneFiles.empty());
}

TEST(AuditInventories, NoneWithoutDifferences) {
    // Two things differ and neither counts: the digest is known on one side alone, and T + 51 is
    // still within the minute that starts at T - 8.
    const Inventory a{{}, {E("a", 1, X, T - 8, Min)}}, b{{}, {E("a", 1, "", T + 51)}};
    EXPECT_TRUE(AuditInventories(a, b, LowerKey, {}).None());
    EXPECT_FALSE(AuditInventories(a, Inventory{}, LowerKey, {}).None());
    // A file that could not be verified is enough for None to be false, though nothing is known to
    // have changed.
    const Inventory unread{{}, {E("a", 1, "illisible", T - 8, Min)}};
    EXPECT_FALSE(AuditInventories(a, unread, LowerKey, {}).None());
}

// A folder that one side could not read (in full): the files that only the other side has below it
// are neither new nor gone; what both sides have is compared (B read it before the folder broke
// off); the folders beside it and of a like name are audited as usual.
TEST(AuditInventories, FilesBelowAFolderNotReadAreNotVerified) {
    // A file's reason names the unread folder above it, while the folder's own finding does not,
    // as its path already says it.
    const std::string reasonB = "dossier « docs\\privé » illisible dans l'inventaire 2 : Accès refusé";
    // Each path tests one limit: a.txt is in both and is compared although its folder was not
    // read; sous\b.txt lies deeper and is still covered; privé2 merely begins with the same
    // letters, so c.txt is plainly gone.
    Inventory a{{}, {E("docs\\privé\\a.txt"), E("docs\\privé\\sous\\b.txt"), E("docs\\privé2\\c.txt"), E("docs\\d.txt")}};
    Inventory b{{}, {E("docs\\privé\\a.txt", 11), E("docs\\d.txt")}};
    b.unreadFolders = {{"docs\\privé", "Accès refusé"}};
    // Files come first in the unverified list, then the folders that B could not read.
    EXPECT_EQ(Summarize(AuditInventories(a, b, LowerKey, {})),
              (Summary{{}, {"docs\\privé2\\c.txt"}, {"docs\\privé\\a.txt"}, {}, {},
                       {"docs\\privé\\sous\\b.txt (" + reasonB + ")",
                        "docs\\privé\\ (dossier illisible dans l'inventaire 2 : Accès refusé)"}}));

    // The other way round: what B alone has below a folder that A could not read had no baseline.
    std::swap(a, b);
    a.unreadFolders = {{"docs\\privé", "Accès refusé"}};
    b.unreadFolders.clear();
    const std::string reasonA = "non lu dans l'inventaire 1 : dossier « docs\\privé » illisible : Accès refusé";
    // There is no finding for the folder itself this time: a folder unread in A shows only through
    // the files that B has below it.
    EXPECT_EQ(Summarize(AuditInventories(a, b, LowerKey, {})),
              (Summary{{"docs\\privé2\\c.txt"}, {}, {"docs\\privé\\a.txt"}, {}, {},
                       {"docs\\privé\\sous\\b.txt (" + reasonA + ")"}}));

    // A listed folder whose reading broke off: what it did not list is not verified.
    Inventory broken{{}, {E("x")}};
    // The empty name is the listed folder itself, with every path below it. So y\z is not
    // verified, while x, present on both sides, is compared as usual and found equal.
    broken.unreadFolders = {{"", "Le réseau a été coupé"}};
    EXPECT_EQ(Summarize(AuditInventories(Inventory{{}, {E("x"), E("y\\z")}}, broken, LowerKey, {})).unverified,
              (StringList{"y\\z (dossier listé illisible dans l'inventaire 2 : Le réseau a été coupé)",
                          "\\ (dossier listé illisible dans l'inventaire 2 : Le réseau a été coupé)"}));
}

// What an inventory made with --reprendre could not read is carried over from the earlier one with
// the facts known then, and named by a mark. In B such a record is never new, gone or changed; in A
// it is the file as last known, and B's file is compared with it.
TEST(AuditInventories, RecordsCarriedOverAreNeverNewGoneOrChanged) {
    const std::string held = "fichier illisible : Violation de partage";
    const std::string inScans = "dossier « scans » illisible : Violation de partage";
    // The audit puts this in front of the reason stored with the mark, so the expected texts join
    // the two.
    const std::string notReadInB = "non lu dans l'inventaire 2, repris d'un inventaire antérieur : ";
    const std::string scansInB = "scans\\ (dossier illisible dans l'inventaire 2 : Violation de partage)";
    const std::vector<UnreadFolder> scans = {{"scans", "Violation de partage"}};
    // A mark in B wins over the other rules: the file is reported once, with the mark's reason,
    // even if A's record is unreadable or the folder above was not read. It is no candidate for a
    // move either, so old\x is gone although new\x has the same size and digest. A mark in A
    // changes nothing in the comparison.
    struct Case {
        const char* what;
        // By position: heading lines, entries, unread folders, then marks as pairs of path and
        // reason. A marked path also has its entry, which holds the facts known earlier.
        Inventory a, b;
        Summary expected;
    } cases[] = {
        {"carried by B", {{}, {E("x")}}, {{}, {E("x")}, {}, {{"x", held}}}, {.unverified = {"x (" + notReadInB + held + ")"}}},
        {"carried by B, whatever differs", {{}, {E("x", 10, X)}}, {{}, {E("x", 12, Y, T + 9)}, {}, {{"x", held}}},
         {.unverified = {"x (" + notReadInB + held + ")"}}},
        {"carried by B, not in A", {{}, {}}, {{}, {E("x")}, {}, {{"x", held}}}, {.unverified = {"x (" + notReadInB + held + ")"}}},
        {"carried by B, unreadable in A", {{}, {E("x", 10, "illisible")}}, {{}, {E("x")}, {}, {{"x", held}}},
         {.unverified = {"x (" + notReadInB + held + ")"}}},
        {"carried by B, never moved", {{}, {E("old\\x")}}, {{}, {E("new\\x")}, {}, {{"new\\x", held}}},
         {.goneFiles = {"old\\x"}, .unverified = {"new\\x (" + notReadInB + held + ")"}}},
        // The next night: a file changed while it was held is found once it is read.
        {"carried by A, changed", {{}, {E("x", 10, X)}, {}, {{"x", held}}}, {{}, {E("x", 10, Y, T + 60)}},
         {.contentChanged = {"x"}}},
        {"carried by A, unchanged", {{}, {E("x")}, {}, {{"x", held}}}, {{}, {E("x")}}, {}},
        {"carried by A, gone", {{}, {E("x")}, {}, {{"x", held}}}, {{}, {}}, {.goneFiles = {"x"}}},
        // Night 1 of a folder held while a file was added to it: nothing below it in A or B.
        {"a folder B could not read, empty in A", {{}, {E("a")}}, {{}, {E("a")}, scans}, {.unverified = {scansInB}}},
        {"a folder B could not read, carried below", {{}, {E("scans\\s1.pdf")}},
         {{}, {E("scans\\s1.pdf")}, scans, {{"scans\\s1.pdf", inScans}}},
         {.unverified = {"scans\\s1.pdf (" + notReadInB + inScans + ")", scansInB}}},
        {"a folder B could not read, nothing carried", {{}, {E("scans\\s1.pdf")}}, {{}, {}, scans},
         {.unverified = {"scans\\s1.pdf (dossier « scans » illisible dans l'inventaire 2 : Violation de partage)", scansInB}}},
        // Night 2: B reads the folder; what A did not know of is not new (it may have been there).
        {"read below a folder A could not read", {{}, {}, scans}, {{}, {E("scans\\s1.pdf")}},
         {.unverified = {"scans\\s1.pdf (non lu dans l'inventaire 1 : " + inScans + ")"}}},
        // Night 3: A has it.
        {"read below a folder A read", {{}, {E("scans\\s1.pdf")}}, {{}, {E("scans\\s1.pdf")}}, {}},
        {"carried by A below its folder, changed", {{}, {E("scans\\s1.pdf", 10, X)}, scans, {{"scans\\s1.pdf", inScans}}},
         {{}, {E("scans\\s1.pdf", 11, Y)}}, {.contentChanged = {"scans\\s1.pdf"}}},
        {"carried by A below its folder, gone", {{}, {E("scans\\s1.pdf")}, scans, {{"scans\\s1.pdf", inScans}}},
         {{}, {E("scans\\s2.pdf", 11, Y)}},
         {.goneFiles = {"scans\\s1.pdf"}, .unverified = {"scans\\s2.pdf (non lu dans l'inventaire 1 : " + inScans + ")"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Summarize(AuditInventories(c.a, c.b, LowerKey, {})), c.expected) << c.what;
}

namespace {

// A sample with at least one finding for each section. The members are initialised in the order
// they are declared, so audit must stay after a and b, from which it is computed.
struct SmallAudit {
    // Photos comes before notes here and after it in B; the expected texts list photos first, so
    // changed files follow the order of A. The semicolon in vieux;dossier is there for the CSV,
    // where it is also the separator.
    Inventory a{{"Varnolet — inventaire de « C:\\Archives »"},
                {E("photos\\été.jpg", 120, X, T - 86400), E("notes.txt", 120, X), E("vieux;dossier\\plan.pdf", 300, Y),
                 E("journal.log", 7, "", T), E("parti.txt", 4, ""), E("verrou.db", 8, X), E("base.db", 8, X)}};
    // The record of base.db equals A's and is unverified solely because of its mark. The folder
    // privé has no file on either side and still counts as a finding. The files neuf and parti.txt
    // have no digest, so they cannot pair as a move.
    Inventory b{{"Varnolet — inventaire de « D:\\Archives »"},
                {E("notes.txt", 120, Y), E("photos\\été.jpg", 135, X), E("journal.log", 7, "", T + 86400),
                 E("neuf \"1\".txt", 2, ""), E("plans\\plan.pdf", 300, Y), E("verrou.db", 8, "illisible"),
                 E("base.db", 8, X)},
                {{"privé", "Accès refusé"}},
                {{"base.db", "fichier illisible : Violation de partage"}}};
    AuditResult audit = AuditInventories(a, b, LowerKey, {});
};

}  // namespace

TEST(AuditText, ListsEachSectionWithItsCount) {
    const SmallAudit small;
    EXPECT_EQ(AuditText(small.audit, "C:\\Archives le 2026-12-15", "D:\\Archives le 2026-12-16"),
              (StringList{
                  "Inventaire 1 : C:\\Archives le 2026-12-15",
                  "Inventaire 2 : D:\\Archives le 2026-12-16",
                  "",
                  "Nouveaux : 1",
                  "  neuf \"1\".txt",
                  "Disparus : 1",
                  "  parti.txt",
                  "Contenu modifié : 2",
                  "  photos\\été.jpg (taille 120 -> 135 octets)",
                  "  notes.txt (taille 120 octets, MD5 différent)",
                  "Date seule modifiée : 1",
                  "  journal.log (2026-12-16T06:10:08Z -> 2026-12-17T06:10:08Z)",
                  "Déplacés ou renommés : 1",
                  "  vieux;dossier\\plan.pdf -> plans\\plan.pdf",
                  "Non vérifiés : 3",
                  "  verrou.db (fichier illisible dans l'inventaire 2)",
                  "  base.db (non lu dans l'inventaire 2, repris d'un inventaire antérieur : fichier illisible : Violation "
                  "de partage)",
                  "  privé\\ (dossier illisible dans l'inventaire 2 : Accès refusé)",
              }));
    // Sections without findings are still printed, with 0 and a line saying so. Each warning gets
    // its own line before the blank one.
    EXPECT_EQ(AuditText(AuditResult{}, "A", "B", {"contenus non comparés : x", "filtres différents : y"}),
              (StringList{"Inventaire 1 : A", "Inventaire 2 : B", "Attention : contenus non comparés : x",
                          "Attention : filtres différents : y", "", "Nouveaux : 0", "  Néant", "Disparus : 0",
                          "  Néant", "Contenu modifié : 0", "  Néant", "Date seule modifiée : 0", "  Néant",
                          "Déplacés ou renommés : 0", "  Néant", "Non vérifiés : 0", "  Néant"}));
}

TEST(AuditCsvBytes, OneLinePerFindingInTheTextsOrder) {
    const SmallAudit small;
    // Every row has the eight columns, those of a missing side left empty; for a move, chemin is
    // the path in B and ancien_chemin the one in A. A field is quoted if it holds a semicolon or a
    // quote, and its quotes are doubled. A comma needs no quoting, as the reason for base.db
    // shows.
    EXPECT_EQ(AuditCsvBytes(small.audit),
              "\xEF\xBB\xBF"
              "categorie;chemin;ancien_chemin;taille_a;taille_b;modification_a;modification_b;raison\r\n"
              "nouveau;\"neuf \"\"1\"\".txt\";;;2;;2026-12-16T06:10:08Z;\r\n"
              "disparu;parti.txt;;4;;2026-12-16T06:10:08Z;;\r\n"
              "contenu_modifie;photos\\été.jpg;;120;135;2026-12-15T06:10:08Z;2026-12-16T06:10:08Z;\r\n"
              "contenu_modifie;notes.txt;;120;120;2026-12-16T06:10:08Z;2026-12-16T06:10:08Z;\r\n"
              "date_modifiee;journal.log;;7;7;2026-12-16T06:10:08Z;2026-12-17T06:10:08Z;\r\n"
              "deplace;plans\\plan.pdf;\"vieux;dossier\\plan.pdf\";300;300;2026-12-16T06:10:08Z;2026-12-16T06:10:08Z;\r\n"
              "non_verifie;verrou.db;;8;8;2026-12-16T06:10:08Z;2026-12-16T06:10:08Z;fichier illisible dans l'inventaire 2\r\n"
              "non_verifie;base.db;;8;8;2026-12-16T06:10:08Z;2026-12-16T06:10:08Z;non lu dans l'inventaire 2, repris d'un "
              "inventaire antérieur : fichier illisible : Violation de partage\r\n"
              "non_verifie;privé\\;;;;;;dossier illisible dans l'inventaire 2 : Accès refusé\r\n");
    // Without findings the header row remains. The byte order mark is a literal of its own because
    // the c of "categorie" is a hexadecimal digit and would otherwise be read as part of the last
    // escape.
    EXPECT_EQ(AuditCsvBytes(AuditResult{}),
              "\xEF\xBB\xBF" "categorie;chemin;ancien_chemin;taille_a;taille_b;modification_a;modification_b;raison\r\n");

    // Names that a spreadsheet would run as formulas are kept as text.
    const Inventory a{{}, {}}, b{{}, {E("=HYPERLINK(\"x\")"), E("@SUM(1)")}};
    const std::string bytes = AuditCsvBytes(AuditInventories(a, b, LowerKey, {}));
    // The apostrophe goes in front of the name before quoting, so it ends up inside the quotes.
    // Searching from the line break to the semicolon checks the whole field, not just a part of
    // it.
    EXPECT_NE(bytes.find("\r\nnouveau;\"'=HYPERLINK(\"\"x\"\")\";"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\r\nnouveau;'@SUM(1);"), std::string::npos) << bytes;
}

// A read as it is audited: each entry of A is gone once handed over (its texts overwritten), and
// what the result says of A is what the audit of the whole inventories says.
TEST(InventoryAudit, KeepsWhatItSaysOfAOnceTheEntriesOfAAreGone) {
    const SmallAudit whole;
    // B and the unread folders of A are needed from the start; the entries of A then arrive one at
    // a time.
    InventoryAudit audit(whole.b, whole.a.unreadFolders, LowerKey, {});
    std::string path, md5;
    for (const InventoryEntryView entry : whole.a.entries) {
        path.assign(entry.path);
        md5.assign(entry.md5);
        audit.Add({path, entry.facts, md5});
        // Overwriting at the same length leaves the buffers in place, so a view kept from Add
        // would now read question marks and show up in the comparisons below.
        path.assign(path.size(), '?');
        md5.assign(md5.size(), '?');
    }
    // Finish is called on an rvalue: it uses up the audit, so it comes after the last Add and
    // nothing may be added later.
    const AuditResult result = std::move(audit).Finish();
    // The Summary covers just paths and reasons. The text adds the sizes and dates of changed
    // files, and the CSV those of every file, so all three are needed to find a detail of A that
    // was lost.
    EXPECT_EQ(Summarize(result), Summarize(whole.audit));
    EXPECT_EQ(AuditText(result, "A", "B"), AuditText(whole.audit, "A", "B"));
    EXPECT_EQ(AuditCsvBytes(result), AuditCsvBytes(whole.audit));
}

// The key given as a plain function, as a caller names its own: the audit holds it until A is read
// to its end, where the moves among copies of one content are paired by name under it.
TEST(InventoryAudit, PairsMovesByNameUnderAKeyGivenAsAFunction) {
    const Inventory a{{}, {E("avant\\Photo.JPG")}};
    // All three have the content of A's file, and a.jpg is first by path. Only a comparison of
    // names under the key, which makes Photo.JPG and photo.jpg equal, leads to the second.
    const Inventory b{{}, {E("après\\a.jpg"), E("après\\photo.jpg"), E("après\\z.jpg")}};
    InventoryAudit audit(b, {}, LowerKey, {});
    for (const InventoryEntryView entry : a.entries) audit.Add(entry);
    EXPECT_EQ(Summarize(std::move(audit).Finish()),
              (Summary{{"après\\a.jpg", "après\\z.jpg"}, {}, {}, {}, {"avant\\Photo.JPG -> après\\photo.jpg"}}));
}
