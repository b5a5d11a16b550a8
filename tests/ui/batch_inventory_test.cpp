// Inventories and their audit through varnolet-cli, on real folders.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "inventory/inventory_file.h"
#include "support/cli_run.h"
#include "support/ftp_server.h"
#include "support/temp_folder.h"
#include "text/strings.h"

namespace {

constexpr std::int64_t Jan1st2010 = 1262304000;   // 2010-01-01T00:00:00Z
constexpr std::int64_t Jan1st2011 = 1293840000;

// Sets a file's last-write time, in seconds since 1970 UTC.
void SetModified(const std::string& file, std::int64_t secondsSince1970) {
    const std::uint64_t ticks = 116444736000000000ull + std::uint64_t(secondsSince1970) * 10000000ull;
    const FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    HANDLE h = CreateFileW(SystemPath(file).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetFileTime(h, nullptr, nullptr, &written);
    CloseHandle(h);
}

std::string WriteDated(const TempFolder& folder, const std::string& relative, const std::string& bytes,
                       std::int64_t modified = Jan1st2010) {
    const std::string file = folder.Write(relative, bytes);
    SetModified(file, modified);
    return file;
}

void Move(const std::string& from, const std::string& to) {
    ASSERT_TRUE(MoveFileW(SystemPath(from).c_str(), SystemPath(to).c_str())) << from;
}

const InventoryEntry* Entry(const Inventory& inventory, const std::string& path) {
    for (const auto& entry : inventory.entries)
        if (entry.path == path) return &entry;
    return nullptr;
}

struct Inventories : ::testing::Test {
    TempFolder scratch, tree;

    // An inventory written to scratch, read back.
    Inventory Take(const std::string& name, std::vector<std::string> options = {"--md5"}) {
        options.insert(options.begin(), {"--inventaire", tree.path(), "--sortie", scratch / name});
        const CliRun run = RunCli(scratch, options);
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        return ParseInventory(ReadAll(scratch / name), name);
    }
};

}  // namespace

TEST_F(Inventories, OneLinePerFileWithSizeUtcDatePrecisionAndDigest) {
    WriteDated(tree, "a.txt", "abc");
    WriteDated(tree, "sous-dossier\\été;1.txt", "", Jan1st2011 + 7);
    const CliRun run = RunCli(scratch, {"--inventaire", tree.path(), "--md5"});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_TRUE(run.out.starts_with("\xEF\xBB\xBF# Varnolet — inventaire de « " + tree.path() + " » le 20")) << run.out;
    EXPECT_TRUE(Contains(run.out, "Z (options : --md5)\r\nchemin;taille;modification_utc;precision;md5\r\n")) << run.out;
    EXPECT_TRUE(Contains(run.out, "\r\na.txt;3;2010-01-01T00:00:00Z;s;900150983cd24fb0d6963f7d28e17f72\r\n")) << run.out;
    // A name holding ";" is quoted; an empty file has the digest of nothing.
    EXPECT_TRUE(Contains(run.out, "\r\n\"sous-dossier\\été;1.txt\";0;2011-01-01T00:00:07Z;s;d41d8cd98f00b204e9800998ecf8427e\r\n"))
        << run.out;

    // Without --md5 the digest column is empty; the filters apply as to a listing.
    const CliRun plain = RunCli(scratch, {"--inventaire", tree.path(), "--exclure", "sous-dossier"});
    EXPECT_EQ(plain.exitCode, 0u) << plain.err;
    EXPECT_TRUE(Contains(plain.out, "(options : --exclure sous-dossier)\r\n")) << plain.out;
    EXPECT_TRUE(plain.out.ends_with("\r\na.txt;3;2010-01-01T00:00:00Z;s;\r\n")) << plain.out;

    EXPECT_EQ(RunCli(scratch, {"--inventaire", tree / "absent"}).exitCode, 2u);
}

// The known limit of --reprendre: a file whose content changed while its size and date were put
// back keeps its old digest. Digests that are missing or "illisible" are never taken over.
TEST_F(Inventories, ResumingTakesDigestsOverWhenPathSizeAndDateAreUnchanged) {
    const std::string same = WriteDated(tree, "même.txt", "aaaa");
    WriteDated(tree, "autre.txt", "bbbb");
    WriteDated(tree, "illisible.txt", "cccc");
    WriteDated(tree, "changé.txt", "dddd");
    const Inventory before = Take("avant.csv");

    // The same size and date, another content: taken over, not read again.
    WriteDated(tree, "même.txt", "zzzz");
    WriteDated(tree, "changé.txt", "dddd", Jan1st2011);   // another date: read again
    // An earlier inventory with a digest that no content has (so only taking it over can give
    // it) and an "illisible" one.
    std::string earlier = ReadAll(scratch / "avant.csv");
    const std::string autreDigest = Entry(before, "autre.txt")->md5;
    earlier.replace(earlier.find(autreDigest), 32, std::string(32, 'f'));
    const std::string unreadableDigest = Entry(before, "illisible.txt")->md5;
    earlier.replace(earlier.find(unreadableDigest), 32, "illisible");
    WriteFileReplacing(scratch / "hier.csv", earlier);

    const Inventory resumed = Take("reprise.csv", {"--md5", "--reprendre", scratch / "hier.csv"});
    EXPECT_EQ(Entry(resumed, "même.txt")->md5, Entry(before, "même.txt")->md5);
    EXPECT_EQ(Entry(resumed, "autre.txt")->md5, std::string(32, 'f'));
    EXPECT_EQ(Entry(resumed, "illisible.txt")->md5, unreadableDigest);
    EXPECT_EQ(Entry(resumed, "changé.txt")->md5, Entry(before, "changé.txt")->md5);   // same content, read again
    EXPECT_EQ(Entry(resumed, "changé.txt")->facts.modifiedUtc, Jan1st2011);
    EXPECT_TRUE(resumed.comments.front().ends_with("(options : --md5 --reprendre " + scratch / "hier.csv" + ")"));

    // Without --reprendre every file is read.
    EXPECT_NE(Entry(Take("relu.csv"), "même.txt")->md5, Entry(before, "même.txt")->md5);
    (void)same;

    // An earlier inventory that cannot be read ends the run before anything is written.
    scratch.Write("faux.csv", "chemin;taille;modification_utc;precision;md5\r\na;12a;2010-01-01T00:00:00Z;s;\r\n");
    const CliRun wrong = RunCli(scratch, {"--inventaire", tree.path(), "--md5", "--reprendre", scratch / "faux.csv",
                                          "--sortie", scratch / "jamais.csv"});
    EXPECT_EQ(wrong.exitCode, 2u);
    EXPECT_TRUE(Contains(wrong.err, "faux.csv")) << wrong.err;
    EXPECT_TRUE(Contains(wrong.err, "ligne 2")) << wrong.err;
    EXPECT_EQ(ReadAll(scratch / "jamais.csv"), "<absent>");
}

// A tree where a file is edited, one moved, one renamed, one deleted, one added, one touched.
TEST_F(Inventories, TheAuditTellsNewGoneChangedMovedAndRenamedFiles) {
    WriteDated(tree, "modifié.txt", "v1");
    WriteDated(tree, "docs\\déplacé.bin", "contenu déplacé");
    WriteDated(tree, "renommé.txt", "contenu renommé");
    WriteDated(tree, "supprimé.txt", "adieu");
    WriteDated(tree, "touché.txt", "même contenu");
    WriteDated(tree, "intact.txt", "intact");
    WriteDated(tree, "vide1.txt", "");
    tree.MakeFolder("archives");
    const Inventory a = Take("lundi.csv");

    WriteDated(tree, "modifié.txt", "version 2", Jan1st2011);
    Move(tree / "docs\\déplacé.bin", tree / "archives\\déplacé.bin");
    Move(tree / "renommé.txt", tree / "nouveau nom.txt");
    DeleteFileW(SystemPath(tree / "supprimé.txt").c_str());
    WriteDated(tree, "ajouté.txt", "bonjour");
    SetModified(tree / "touché.txt", Jan1st2011);
    Move(tree / "vide1.txt", tree / "vide2.txt");   // empty files are never paired as moves
    const Inventory b = Take("mardi.csv");

    const CliRun audit = RunCli(scratch, {"--comparer", scratch / "lundi.csv", scratch / "mardi.csv"});
    EXPECT_EQ(audit.exitCode, 1u) << audit.err;
    EXPECT_TRUE(Contains(audit.err, "2 nouveaux, 2 disparus, 1 au contenu modifié, 1 à la date seule modifiée, "
                                    "2 déplacés ou renommés")) << audit.err;
    // The moves in the order of the first inventory.
    const bool docsFirst = std::find_if(a.entries.begin(), a.entries.end(), [](const InventoryEntry& e) {
                               return e.path == "docs\\déplacé.bin" || e.path == "renommé.txt";
                           })->path == "docs\\déplacé.bin";
    const std::string moveLines[2] = {"  docs\\déplacé.bin -> archives\\déplacé.bin", "  renommé.txt -> nouveau nom.txt"};
    const bool newFirst = std::find_if(b.entries.begin(), b.entries.end(), [](const InventoryEntry& e) {
                              return e.path == "ajouté.txt" || e.path == "vide2.txt";
                          })->path == "ajouté.txt";
    const std::string newLines[2] = {"  ajouté.txt", "  vide2.txt"};
    const bool goneFirst = std::find_if(a.entries.begin(), a.entries.end(), [](const InventoryEntry& e) {
                               return e.path == "supprimé.txt" || e.path == "vide1.txt";
                           })->path == "supprimé.txt";
    const std::string goneLines[2] = {"  supprimé.txt", "  vide1.txt"};
    const StringList expected = {
        "Inventaire 1 : " + a.comments.front(),
        "Inventaire 2 : " + b.comments.front(),
        "",
        "Nouveaux : 2",
        newLines[newFirst ? 0 : 1],
        newLines[newFirst ? 1 : 0],
        "Disparus : 2",
        goneLines[goneFirst ? 0 : 1],
        goneLines[goneFirst ? 1 : 0],
        "Contenu modifié : 1",
        "  modifié.txt (taille 2 -> 9 octets)",
        "Date seule modifiée : 1",
        "  touché.txt (2010-01-01T00:00:00Z -> 2011-01-01T00:00:00Z)",
        "Déplacés ou renommés : 2",
        moveLines[docsFirst ? 0 : 1],
        moveLines[docsFirst ? 1 : 0],
    };
    EXPECT_EQ(SplitTextLines(TextFromFileBytes(audit.out)), expected);

    // The same as CSV, one line per difference.
    const CliRun csv = RunCli(scratch, {"--comparer", scratch / "lundi.csv", scratch / "mardi.csv", "--format", "csv"});
    EXPECT_EQ(csv.exitCode, 1u) << csv.err;
    EXPECT_TRUE(csv.out.starts_with("\xEF\xBB\xBF" "categorie;chemin;ancien_chemin;taille_a;taille_b;modification_a;modification_b\r\n"))
        << csv.out;
    EXPECT_TRUE(Contains(csv.out, "\r\ndeplace;nouveau nom.txt;renommé.txt;16;16;2010-01-01T00:00:00Z;2010-01-01T00:00:00Z\r\n"))
        << csv.out;

    // Against the folder as it is now: listed with digests, as the first inventory has them.
    const CliRun live = RunCli(scratch, {"--comparer", scratch / "mardi.csv", tree.path()});
    EXPECT_EQ(live.exitCode, 0u) << live.err << live.out;
    EXPECT_TRUE(Contains(live.err, "0 nouveaux, 0 disparus, 0 au contenu modifié, 0 à la date seule modifiée, "
                                   "0 déplacés ou renommés")) << live.err;
    WriteDated(tree, "intact.txt", "INTACT");   // same size, same date, another content
    const CliRun edited = RunCli(scratch, {"--comparer", scratch / "mardi.csv", tree.path()});
    EXPECT_EQ(edited.exitCode, 1u) << edited.err;
    EXPECT_TRUE(Contains(edited.err, "1 au contenu modifié")) << edited.err;
}

TEST_F(Inventories, AReportAndAnInventoryCompareByNameAndDate) {
    WriteDated(tree, "a.txt", "abc");
    WriteDated(tree, "b\\c.txt", "");
    ASSERT_EQ(RunCli(scratch, {"--rapport", tree.path(), "--sortie", scratch / "r.rap"}).exitCode, 0u);
    Take("i.csv", {});
    for (const auto& [first, second] : {std::pair{"r.rap", "i.csv"}, std::pair{"i.csv", "r.rap"}}) {
        const CliRun run = RunCli(scratch, {"--comparer", scratch / first, scratch / second});
        EXPECT_EQ(run.exitCode, 0u) << first << run.err;
        EXPECT_TRUE(Contains(run.err, "0 fichiers présents seulement dans le rapport 1")) << run.err;
    }
    SetModified(tree / "a.txt", Jan1st2011);
    Take("i2.csv", {});
    const CliRun changed = RunCli(scratch, {"--comparer", scratch / "r.rap", scratch / "i2.csv"});
    EXPECT_EQ(changed.exitCode, 1u) << changed.err;
    EXPECT_TRUE(Contains(TextFromFileBytes(changed.out), "a.txt a été modifié le")) << changed.out;
    EXPECT_EQ(RunCli(scratch, {"--comparer", scratch / "r.rap", scratch / "i2.csv", "--format", "csv"}).exitCode, 2u);
}

TEST_F(Inventories, AnInvalidInventoryIsNamedWithItsLine) {
    scratch.Write("a.csv", "\xEF\xBB\xBF# x\r\nchemin;taille;modification_utc;precision;md5\r\na;1;2010-01-01T00:00:00Z;s;\r\n");
    scratch.Write("b.csv", "chemin;taille;modification_utc;precision;md5\r\na;1;2010-01-01T00:00:00Z;heure;\r\n");
    const CliRun run = RunCli(scratch, {"--comparer", scratch / "a.csv", scratch / "b.csv"});
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_TRUE(Contains(run.err, "b.csv")) << run.err;
    EXPECT_TRUE(Contains(run.err, "ligne 2")) << run.err;
    EXPECT_EQ(run.out, "");
}

// An FTP inventory: with MLSD where the server offers it (pyftpdlib), sizes and UTC dates to the
// second, the same as the local inventory of the same files; with LIST (vsftpd) dates to the minute
// or the day, which the audit compares at that precision.
TEST_F(Inventories, AnFtpFolderIsInventoriedAndAuditedAgainstTheLocalOne) {
    WriteDated(tree, "pub\\a.txt", "abc");                                 // 2010: vsftpd shows the year alone
    const FILETIME now = [] { FILETIME t; GetSystemTimeAsFileTime(&t); return t; }();
    const std::int64_t recent =
        static_cast<std::int64_t>(((std::uint64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime) - 116444736000000000ull) / 10000000ull) -
        86400 + 17;
    WriteDated(tree, "pub\\docs\\b.txt", "bonjour", recent);
    const CliRun local = RunCli(scratch, {"--inventaire", tree / "pub", "--sortie", scratch / "local.csv"});
    ASSERT_EQ(local.exitCode, 0u) << local.err;

    TestFtpServer pyftpd(PyftpdlibServer(tree.path()));
    const std::string url = "ftp://" + std::string(TestFtpUser) + "@127.0.0.1:" + std::to_string(pyftpd.port()) + "/pub";
    SetEnvironmentVariableW(L"VARNOLET_FTP_MOT_DE_PASSE", Utf8ToWide(TestFtpPassword).c_str());
    const CliRun mlsd = RunCli(scratch, {"--inventaire", url, "--sortie", scratch / "mlsd.csv"});
    ASSERT_EQ(mlsd.exitCode, 0u) << mlsd.err;
    const Inventory byMlsd = ParseInventory(ReadAll(scratch / "mlsd.csv"), "mlsd.csv");
    EXPECT_TRUE(byMlsd.comments.front().ends_with(" ; dates du serveur lues comme UTC")) << byMlsd.comments.front();
    EXPECT_EQ(ParseInventory(ReadAll(scratch / "local.csv"), "local.csv").entries.size(), 2u);
    for (const auto& entry : ParseInventory(ReadAll(scratch / "local.csv"), "local.csv").entries) {
        const InventoryEntry* served = Entry(byMlsd, entry.path);
        ASSERT_TRUE(served) << entry.path;
        EXPECT_EQ(served->facts, entry.facts) << entry.path;
    }
    pyftpd.Stop();
    const auto commands = pyftpd.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "MLSD pub"), commands.end());

    TestFtpServer vsftpd(VsftpdServer(tree.path()));
    SetEnvironmentVariableW(L"VARNOLET_FTP_MOT_DE_PASSE", L"varnolet@");
    const std::string vsftpdUrl = "ftp://anonymous@127.0.0.1:" + std::to_string(vsftpd.port()) + "/pub";
    const CliRun list = RunCli(scratch, {"--inventaire", vsftpdUrl, "--sortie", scratch / "list.csv"});
    ASSERT_EQ(list.exitCode, 0u) << list.err;
    const Inventory byList = ParseInventory(ReadAll(scratch / "list.csv"), "list.csv");
    ASSERT_TRUE(Entry(byList, "a.txt") && Entry(byList, "docs\\b.txt"));
    EXPECT_EQ(Entry(byList, "a.txt")->facts.precision, DatePrecision::Day);
    EXPECT_EQ(Entry(byList, "docs\\b.txt")->facts.precision, DatePrecision::Minute);
    // The local inventory against the server's listing of now: the same files at the server's precision.
    const CliRun audit = RunCli(scratch, {"--comparer", scratch / "local.csv", vsftpdUrl});
    EXPECT_EQ(audit.exitCode, 0u) << audit.err << TextFromFileBytes(audit.out);
    WriteDated(tree, "pub\\docs\\b.txt", "bonjour", recent + 120);
    const CliRun later = RunCli(scratch, {"--comparer", scratch / "local.csv", vsftpdUrl});
    EXPECT_EQ(later.exitCode, 1u) << later.err;
    EXPECT_TRUE(Contains(later.err, "1 à la date seule modifiée")) << later.err;
}
