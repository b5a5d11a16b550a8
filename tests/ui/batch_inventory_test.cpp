// Inventories and their audit through varnolet-cli, on real folders.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "inventory/inventory_file.h"
#include "support/cli_run.h"
#include "support/file_holding.h"
#include "support/ftp_server.h"
#include "support/temp_folder.h"
#include "text/strings.h"
#include "win/handles.h"

namespace {

constexpr std::int64_t Jan1st2010 = 1262304000;   // 2010-01-01T00:00:00Z
constexpr std::int64_t Jan1st2011 = 1293840000;

std::string WriteDated(const TempFolder& folder, const std::string& relative, const std::string& bytes,
                       std::int64_t modified = Jan1st2010) {
    const std::string file = folder.Write(relative, bytes);
    SetModified(file, modified);
    return file;
}

StringList AuditLines(const CliRun& run) { return SplitTextLines(TextFromFileBytes(run.out)); }

bool HasLine(const StringList& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void Move(const std::string& from, const std::string& to) {
    ASSERT_TRUE(MoveFileW(SystemPath(from).c_str(), SystemPath(to).c_str())) << from;
}

std::optional<InventoryEntryView> Entry(const Inventory& inventory, const std::string& path) {
    for (const auto& entry : inventory.entries)
        if (entry.path == path) return entry;
    return std::nullopt;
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
    EXPECT_TRUE(plain.out.ends_with("\r\na.txt;3;2010-01-01T00:00:00Z;s;\r\n# fin : 1 fichier\r\n")) << plain.out;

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
    const std::string autreDigest(Entry(before, "autre.txt")->md5);
    earlier.replace(earlier.find(autreDigest), 32, std::string(32, 'f'));
    const std::string unreadableDigest(Entry(before, "illisible.txt")->md5);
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
                                    "2 déplacés ou renommés, 0 non vérifiés")) << audit.err;
    // The moves in the order of the first inventory.
    const bool docsFirst = (*std::find_if(a.entries.begin(), a.entries.end(), [](const InventoryEntryView& e) {
                               return e.path == "docs\\déplacé.bin" || e.path == "renommé.txt";
                           })).path == "docs\\déplacé.bin";
    const std::string moveLines[2] = {"  docs\\déplacé.bin -> archives\\déplacé.bin", "  renommé.txt -> nouveau nom.txt"};
    const bool newFirst = (*std::find_if(b.entries.begin(), b.entries.end(), [](const InventoryEntryView& e) {
                              return e.path == "ajouté.txt" || e.path == "vide2.txt";
                          })).path == "ajouté.txt";
    const std::string newLines[2] = {"  ajouté.txt", "  vide2.txt"};
    const bool goneFirst = (*std::find_if(a.entries.begin(), a.entries.end(), [](const InventoryEntryView& e) {
                               return e.path == "supprimé.txt" || e.path == "vide1.txt";
                           })).path == "supprimé.txt";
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
        "Non vérifiés : 0",
        "  Néant",
    };
    EXPECT_EQ(SplitTextLines(TextFromFileBytes(audit.out)), expected);

    // The same as CSV, one line per difference.
    const CliRun csv = RunCli(scratch, {"--comparer", scratch / "lundi.csv", scratch / "mardi.csv", "--format", "csv"});
    EXPECT_EQ(csv.exitCode, 1u) << csv.err;
    EXPECT_TRUE(csv.out.starts_with("\xEF\xBB\xBF" "categorie;chemin;ancien_chemin;taille_a;taille_b;modification_a;modification_b;raison\r\n"))
        << csv.out;
    EXPECT_TRUE(Contains(csv.out, "\r\ndeplace;nouveau nom.txt;renommé.txt;16;16;2010-01-01T00:00:00Z;2010-01-01T00:00:00Z;\r\n"))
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
    scratch.Write("a.csv", "\xEF\xBB\xBF# x\r\nchemin;taille;modification_utc;precision;md5\r\na;1;2010-01-01T00:00:00Z;s;\r\n"
                           "# fin : 1 fichier\r\n");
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
    CliPassword password{TestFtpPassword};
    const CliRun mlsd = RunCli(scratch, {"--inventaire", url, "--sortie", scratch / "mlsd.csv"}, password);
    ASSERT_EQ(mlsd.exitCode, 0u) << mlsd.err;
    const Inventory byMlsd = ParseInventory(ReadAll(scratch / "mlsd.csv"), "mlsd.csv");
    EXPECT_TRUE(byMlsd.comments.front().ends_with(" ; dates du serveur lues comme UTC")) << byMlsd.comments.front();
    EXPECT_EQ(ParseInventory(ReadAll(scratch / "local.csv"), "local.csv").entries.size(), 2u);
    for (const auto& entry : ParseInventory(ReadAll(scratch / "local.csv"), "local.csv").entries) {
        const std::optional<InventoryEntryView> served = Entry(byMlsd, std::string(entry.path));
        ASSERT_TRUE(served) << entry.path;
        EXPECT_EQ(served->facts, entry.facts) << entry.path;
    }
    pyftpd.Stop();
    const auto commands = pyftpd.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "MLSD pub"), commands.end());

    TestFtpServer vsftpd(VsftpdServer(tree.path()));
    password = CliPassword{"varnolet@"};
    const std::string vsftpdUrl = "ftp://anonymous@127.0.0.1:" + std::to_string(vsftpd.port()) + "/pub";
    const CliRun list = RunCli(scratch, {"--inventaire", vsftpdUrl, "--sortie", scratch / "list.csv"}, password);
    ASSERT_EQ(list.exitCode, 0u) << list.err;
    const Inventory byList = ParseInventory(ReadAll(scratch / "list.csv"), "list.csv");
    ASSERT_TRUE(Entry(byList, "a.txt") && Entry(byList, "docs\\b.txt"));
    EXPECT_EQ(Entry(byList, "a.txt")->facts.precision, DatePrecision::Day);
    EXPECT_EQ(Entry(byList, "docs\\b.txt")->facts.precision, DatePrecision::Minute);
    // The local inventory against the server's listing of now: the same files at the server's precision.
    const CliRun audit = RunCli(scratch, {"--comparer", scratch / "local.csv", vsftpdUrl}, password);
    EXPECT_EQ(audit.exitCode, 0u) << audit.err << TextFromFileBytes(audit.out);
    WriteDated(tree, "pub\\docs\\b.txt", "bonjour", recent + 120);
    const CliRun later = RunCli(scratch, {"--comparer", scratch / "local.csv", vsftpdUrl}, password);
    EXPECT_EQ(later.exitCode, 1u) << later.err;
    EXPECT_TRUE(Contains(later.err, "1 à la date seule modifiée")) << later.err;
}

// While another program holds a file and a folder: what could not be read is recorded (with
// --reprendre, carried over from the earlier inventory) and the audit says so with its failure
// code; once they are free again, the audit is clean. The nights of the README's script are in
// batch_nightly_audit_test.cpp.
TEST_F(Inventories, WhatCouldNotBeReadIsNeverGoneNorUnchanged) {
    WriteDated(tree, "base.db", "données");
    WriteDated(tree, "privé\\lettre.txt", "secret");
    WriteDated(tree, "libre.txt", "libre");
    Take("hier.csv");

    Inventory tonight;
    {
        HeldWithoutSharing file(tree / "base.db"), folder(tree / "privé");
        const CliRun run = RunCli(scratch, {"--inventaire", tree.path(), "--md5", "--reprendre", scratch / "hier.csv",
                                            "--sortie", scratch / "nuit.csv"});
        EXPECT_EQ(run.exitCode, 1u) << run.err;
        EXPECT_TRUE(Contains(run.err, "Dossier illisible, non listé : " + tree / "privé")) << run.err;
        tonight = ParseInventory(ReadAll(scratch / "nuit.csv"), "nuit.csv");
    }
    // Taken over from last night: its facts did not change, so it is not read.
    EXPECT_EQ(Entry(tonight, "base.db")->md5.size(), 32u);
    ASSERT_EQ(tonight.unreadFolders.size(), 1u);
    EXPECT_EQ(tonight.unreadFolders[0].path, "privé");
    EXPECT_FALSE(tonight.unreadFolders[0].reason.empty());
    // Carried over from last night, with a mark that says why it was not read.
    const Inventory yesterday = ParseInventory(ReadAll(scratch / "hier.csv"), "hier.csv");
    EXPECT_EQ(Entry(tonight, "privé\\lettre.txt"), Entry(yesterday, "privé\\lettre.txt"));
    ASSERT_EQ(tonight.carried.size(), 1u);
    EXPECT_EQ(tonight.carried[0].path, "privé\\lettre.txt");
    EXPECT_EQ(tonight.carried[0].reason, "dossier « privé » illisible : " + tonight.unreadFolders[0].reason);

    const CliRun audit = RunCli(scratch, {"--comparer", scratch / "hier.csv", scratch / "nuit.csv"});
    EXPECT_EQ(audit.exitCode, 2u) << audit.err;
    const StringList lines = AuditLines(audit);
    EXPECT_TRUE(HasLine(lines, "Disparus : 0")) << audit.out;
    EXPECT_TRUE(HasLine(lines, "Non vérifiés : 2")) << audit.out;
    EXPECT_TRUE(Contains(TextFromFileBytes(audit.out), "  privé\\lettre.txt (non lu dans l'inventaire 2, repris d'un inventaire "
                                                       "antérieur : dossier « privé » illisible : "))
        << audit.out;
    EXPECT_TRUE(Contains(TextFromFileBytes(audit.out), "  privé\\ (dossier illisible dans l'inventaire 2 : ")) << audit.out;
    EXPECT_TRUE(Contains(audit.err, "2 non vérifiés")) << audit.err;

    // The same audit as CSV: one line for the file, one for the folder, each with its reason.
    const CliRun csv = RunCli(scratch, {"--comparer", scratch / "hier.csv", scratch / "nuit.csv", "--format", "csv"});
    EXPECT_EQ(csv.exitCode, 2u) << csv.err;
    EXPECT_TRUE(Contains(csv.out, "\r\nnon_verifie;privé\\lettre.txt;;6;6;2010-01-01T00:00:00Z;2010-01-01T00:00:00Z;non lu dans "
                                  "l'inventaire 2, repris d'un inventaire antérieur : dossier « privé » illisible : "))
        << csv.out;
    EXPECT_TRUE(Contains(csv.out, "\r\nnon_verifie;privé\\;;;;;;dossier illisible dans l'inventaire 2 : ")) << csv.out;

    // A full read without --reprendre while the file is held: "illisible", and not verified either.
    {
        HeldWithoutSharing file(tree / "base.db");
        const CliRun run = RunCli(scratch, {"--inventaire", tree.path(), "--md5", "--sortie", scratch / "complet.csv"});
        EXPECT_EQ(run.exitCode, 1u) << run.err;
        EXPECT_TRUE(Contains(run.err, "Fichier illisible, MD5 non calculé : " + tree / "base.db (")) << run.err;
        const CliRun live = RunCli(scratch, {"--comparer", scratch / "hier.csv", tree.path()});
        EXPECT_EQ(live.exitCode, 2u) << live.err;
        EXPECT_TRUE(Contains(TextFromFileBytes(live.out), "  base.db (fichier illisible dans l'inventaire 2)")) << live.out;
    }
    const CliRun full = RunCli(scratch, {"--comparer", scratch / "hier.csv", scratch / "complet.csv"});
    EXPECT_EQ(full.exitCode, 2u) << full.err;
    EXPECT_TRUE(Contains(TextFromFileBytes(full.out), "  base.db (fichier illisible dans l'inventaire 2)")) << full.out;

    // Free again: nothing changed.
    const CliRun clean = RunCli(scratch, {"--comparer", scratch / "hier.csv", tree.path()});
    EXPECT_EQ(clean.exitCode, 0u) << clean.err << clean.out;
}

TEST_F(Inventories, AFolderThatCannotBeReadAtAllGivesNoInventory) {
    WriteDated(tree, "a.txt", "a");
    HeldWithoutSharing root(tree.path());
    const CliRun run = RunCli(scratch, {"--inventaire", tree.path(), "--sortie", scratch / "vide.csv"});
    EXPECT_EQ(run.exitCode, 2u) << run.err;
    EXPECT_TRUE(Contains(run.err, "Le dossier « " + tree.path() + " » ne peut pas être lu")) << run.err;
    // French typography: no line of the message starts with a lone mark.
    EXPECT_TRUE(Contains(run.rawErr, "Le dossier «\u00A0" + tree.path() + "\u00A0» ne peut pas être lu")) << run.rawErr;
    EXPECT_EQ(ReadAll(scratch / "vide.csv"), "<absent>");
}

// What --comparer reads must be what it takes it for, and its output never replaces an input.
TEST_F(Inventories, TheAuditsInputsAreCheckedAndKept) {
    WriteDated(tree, "a.txt", "a");
    Take("a.csv");
    Take("b.csv");
    const std::string reference = ReadAll(scratch / "a.csv");
    const std::string inventoryBytes = reference;
    const std::string noEnd = inventoryBytes.substr(0, inventoryBytes.rfind("# fin"));
    std::string extraColumn = inventoryBytes;
    extraColumn.replace(extraColumn.find("precision;md5"), 13, "precision;md5;note");
    scratch.Write("coupé.csv", noEnd);
    scratch.Write("hasard.csv", std::string("\x8F\x00\xFF\x13" "chemin;\x01\x02", 12));
    scratch.Write("utf16.csv", std::string("\xFF\xFE" "c\0h\0e\0m\0i\0n\0;\0", 16));
    scratch.Write("colonnes.csv", extraColumn);
    scratch.Write("notes.txt", "Photos - 4 août 2007 18h 2mn 10s\r\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{scratch / "a.csv", scratch / "b.csv", "--sortie", scratch / "a.csv"},
         "Le fichier de sortie « " + scratch / "a.csv" + " » est aussi un des fichiers comparés"},
        {{scratch / "a.csv", scratch / "b.csv", "--sortie", scratch / "B.CSV"}, "est aussi un des fichiers comparés"},
        {{scratch / "coupé.csv", scratch / "b.csv"}, "L'inventaire « " + scratch / "coupé.csv" + " » est tronqué"},
        {{scratch / "a.csv", scratch / "coupé.csv"}, "L'inventaire « " + scratch / "coupé.csv" + " » est tronqué"},
        {{scratch / "hasard.csv", scratch / "b.csv"}, "Le fichier « " + scratch / "hasard.csv" + " » n'est ni un inventaire ni un rapport."},
        {{scratch / "a.csv", scratch / "utf16.csv"}, "Le fichier « " + scratch / "utf16.csv" + " » n'est ni un inventaire ni un rapport."},
        {{scratch / "a.csv", scratch / "colonnes.csv"}, "« " + scratch / "colonnes.csv" + " » n'est ni un inventaire ni un rapport."},
        {{scratch / "notes.txt", scratch / "a.csv"}, "« " + scratch / "notes.txt" + " » n'est ni un inventaire ni un rapport."},
        {{scratch / "a.csv", tree / "absent"}, "Le dossier « " + tree / "absent" + " » est introuvable."},
        {{scratch / "absent.csv", scratch / "a.csv"}, "Le fichier « " + scratch / "absent.csv" + " » est introuvable."},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), "--comparer");
        const CliRun run = RunCli(scratch, arguments);
        EXPECT_EQ(run.exitCode, 2u) << c.message;
        EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
    EXPECT_EQ(ReadAll(scratch / "a.csv"), reference);
    // An earlier inventory replaced by the new one stays allowed: it is read first.
    const CliRun resumed = RunCli(scratch, {"--inventaire", tree.path(), "--md5", "--reprendre", scratch / "a.csv",
                                            "--sortie", scratch / "a.csv"});
    EXPECT_EQ(resumed.exitCode, 0u) << resumed.err;
}

// Case and Unicode form are part of a name: twins are two files, and one of them going is seen.
TEST_F(Inventories, PathsAreMatchedExactly) {
    const std::string twins =
        "\xEF\xBB\xBF# Varnolet — inventaire de « D:\\Serveur » le 2026-12-16T02:00:04Z (options : --md5)\r\n"
        "chemin;taille;modification_utc;precision;md5\r\n"
        "Case.txt;3;2010-01-01T00:00:00Z;s;900150983cd24fb0d6963f7d28e17f72\r\n"
        "case.txt;3;2010-01-01T00:00:00Z;s;0cc175b9c0f1b6a831c399e269772661\r\n"
        "caf\xC3\xA9.txt;4;2010-01-01T00:00:00Z;s;92eb5ffee6ae2fec3ad71c777531578f\r\n"
        "cafe\xCC\x81.txt;4;2010-01-01T00:00:00Z;s;4a8a08f09d37b73795649038408b5f33\r\n"
        "# fin : 4 fichiers\r\n";
    scratch.Write("jumeaux.csv", twins);
    const CliRun self = RunCli(scratch, {"--comparer", scratch / "jumeaux.csv", scratch / "jumeaux.csv"});
    EXPECT_EQ(self.exitCode, 0u) << self.err << self.out;
    EXPECT_TRUE(Contains(self.err, "0 nouveaux, 0 disparus, 0 au contenu modifié")) << self.err;

    // NFC and NFD twins are two files on disk too; deleting one is seen as that one gone.
    WriteDated(tree, "caf\xC3\xA9.txt", "nfc");
    WriteDated(tree, "cafe\xCC\x81.txt", "nfd!");
    Take("avant.csv");
    DeleteFileW(SystemPath(tree / "cafe\xCC\x81.txt").c_str());
    const CliRun gone = RunCli(scratch, {"--comparer", scratch / "avant.csv", tree.path()});
    EXPECT_EQ(gone.exitCode, 1u) << gone.err;
    EXPECT_TRUE(Contains(gone.err, "0 nouveaux, 1 disparus, 0 au contenu modifié")) << gone.err;
    EXPECT_TRUE(HasLine(AuditLines(gone), "  cafe\xCC\x81.txt")) << gone.out;
}

TEST_F(Inventories, ResumingNeedsAnInventoryOfTheSameFolderAndFilters) {
    TempFolder other;
    WriteDated(tree, "a.txt", "vrai");
    WriteDated(other, "a.txt", "faux");   // the same path, size and date: another file
    ASSERT_EQ(RunCli(scratch, {"--inventaire", other.path(), "--md5", "--sortie", scratch / "autre.csv"}).exitCode, 0u);
    const CliRun wrong = RunCli(scratch, {"--inventaire", tree.path(), "--md5", "--reprendre", scratch / "autre.csv",
                                          "--sortie", scratch / "nuit.csv"});
    EXPECT_EQ(wrong.exitCode, 2u);
    EXPECT_TRUE(Contains(wrong.err, "est celui du dossier « " + other.path() + " », pas de « " + tree.path() + " »"))
        << wrong.err;
    EXPECT_EQ(ReadAll(scratch / "nuit.csv"), "<absent>");

    ASSERT_EQ(RunCli(scratch, {"--inventaire", tree.path() + "\\", "--md5", "--exclure", "*.tmp", "--sortie",
                               scratch / "filtré.csv"}).exitCode, 0u);
    const CliRun filters = RunCli(scratch, {"--inventaire", tree.path(), "--md5", "--reprendre", scratch / "filtré.csv"});
    EXPECT_EQ(filters.exitCode, 2u);
    EXPECT_TRUE(Contains(filters.err, "d'autres filtres (« --exclure *.tmp ») que celui-ci (aucun)")) << filters.err;
    // The same folder however it is written: letter case, a final "\".
    std::string upper = tree.path();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const CliRun same = RunCli(scratch, {"--inventaire", upper, "--md5", "--exclure", "*.tmp", "--reprendre",
                                         scratch / "filtré.csv"});
    EXPECT_EQ(same.exitCode, 0u) << same.err;
}

// A link to the listed folder's parent would list the parent, then the whole tree again.
TEST_F(Inventories, LinksToTheParentAreNotFollowed) {
    const std::string root = AbsoluteFolderPath(VARNOLET_SOURCE_DIR "/tests/fixtures/links/s");
    const DWORD link = GetFileAttributesW(SystemPath(root + "\\retour").c_str());
    if (link == INVALID_FILE_ATTRIBUTES || !(link & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "the fixture's symbolic links were not checked out as links";
    const CliRun run = RunCli(scratch, {"--liste", root, "--chemin", "relatif"});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(SplitTextLines(TextFromFileBytes(run.out)), (StringList{"lien\\e.txt", "s.txt"})) << run.out;
    EXPECT_TRUE(Contains(run.err, "non suivi : " + root + "\\retour")) << run.err;
}

// Names that a spreadsheet would run as formulas: written as text, read back exactly, and audited
// against the folder as unchanged.
TEST_F(Inventories, FormulaNamesAreKeptAsText) {
    const std::string names[] = {"=HYPERLINK(x).txt", "+33.txt", "-moins.txt", "@SUM.txt", "'cité'.txt"};
    for (const auto& name : names) WriteDated(tree, name, name);
    const Inventory inventory = Take("formules.csv");
    for (const auto& name : names) EXPECT_TRUE(Entry(inventory, name)) << name;
    const std::string bytes = ReadAll(scratch / "formules.csv");
    for (const char* start : {"\n=", "\n+", "\n-", "\n@", "\n\"="}) EXPECT_FALSE(Contains(bytes, start)) << start;
    EXPECT_TRUE(Contains(bytes, "\r\n'-moins.txt;")) << bytes;
    const CliRun audit = RunCli(scratch, {"--comparer", scratch / "formules.csv", tree.path()});
    EXPECT_EQ(audit.exitCode, 0u) << audit.err << audit.out;
}

// A standard output that cannot take the whole listing (a full disk) is a failure, not a listing.
TEST_F(Inventories, AFullStandardOutputIsAFailure) {
    for (int i = 0; i < 50; ++i) WriteDated(tree, "fichier " + std::to_string(i) + ".txt", "x");
    for (const char* command : {"--liste", "--inventaire"}) {
        const CliRun run = RunCli(scratch, {command, tree.path()}, "", "Z:\\dev\\full");
        EXPECT_EQ(run.exitCode, 2u) << command << run.err;
        // (A file redirected to is named after it: not /dev/full, which is no file of a disk.)
        EXPECT_TRUE(run.err.starts_with("La sortie standard ")) << run.err;
        EXPECT_TRUE(Contains(run.err, " n'a pas pu être écrite en entier")) << run.err;
    }
}

// One inventory with digests and one without, or other filters: the audit says what it could not compare.
TEST_F(Inventories, TheAuditWarnsOfWhatItCannotCompare) {
    WriteDated(tree, "a.txt", "a");
    Take("md5.csv");
    Take("simple.csv", {"--exclure", "*.tmp"});
    const CliRun run = RunCli(scratch, {"--comparer", scratch / "md5.csv", scratch / "simple.csv"});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    const std::string digests = "Attention : contenus non comparés : l'inventaire 2 n'a pas d'empreintes MD5";
    const std::string filters = "Attention : filtres différents : inventaire 1 aucun, inventaire 2 « --exclure *.tmp »";
    EXPECT_TRUE(Contains(TextFromFileBytes(run.out), digests)) << run.out;
    EXPECT_TRUE(Contains(TextFromFileBytes(run.out), filters)) << run.out;
    EXPECT_TRUE(Contains(run.err, digests)) << run.err;
    EXPECT_TRUE(Contains(run.err, filters)) << run.err;
}
