// varnolet-cli run as a separate program, as a script would.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "ftp/ftp_walk.h"
#include "listing/listing_state.h"
#include "listing/md5_core.h"
#include "support/cli_run.h"
#include "support/file_holding.h"
#include "support/ftp_server.h"
#include "support/tls_test_certificates.h"
#include "support/temp_folder.h"
#include "win/files.h"
#include "win/handles.h"
#include "win/locale_info.h"

namespace {

struct Cli : ::testing::Test {
    TempFolder scratch, tree;
};

}  // namespace

TEST_F(Cli, HelpAndMistakes) {
    CliRun help = RunCli(scratch, {"--aide"});
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_TRUE(Contains(help.out, "varnolet-cli --liste DOSSIER")) << help.out;

    const std::pair<std::vector<std::string>, std::string> mistakes[] = {
        {{}, "--liste DOSSIER"},
        {{"--liste", tree.path(), "--inconnue"}, "Option inconnue"},
        {{"--liste", tree / "absent"}, "introuvable"},
        {{"--liste", tree.Write("fichier.txt", "")}, "introuvable"},
    };
    for (const auto& [arguments, message] : mistakes) {
        CliRun run = RunCli(scratch, arguments);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_TRUE(Contains(run.err, message)) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(Cli, WritesTheListingInTheBytesOfATextExport) {
    const std::string file = tree.Write("sous-dossier\\été.txt", "abc");
    // Midnight, 1 January 2010, local time.
    const std::uint64_t utc = 116444736000000000ull + 1262304000ull * 10000000ull - CurrentUtcToLocalTicks();
    FILETIME written{static_cast<DWORD>(utc), static_cast<DWORD>(utc >> 32)};
    {
        const UniqueHandle h(CreateFileW(SystemPath(file).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        SetFileTime(h.Get(), nullptr, nullptr, &written);
    }

    const std::vector<std::string> options = {"--liste", tree.path() + "\\", "--chemin", "relatif", "--md5",
                                              "--barres-obliques", "--debut", "[", "--fin", "]"};
    CliRun toStdout = RunCli(scratch, options);
    EXPECT_EQ(toStdout.exitCode, 0u) << toStdout.err;
    EXPECT_EQ(toStdout.out, "[sous-dossier/\xE9t\xE9.txt / 900150983cd24fb0d6963f7d28e17f72]\r\n");

    auto withOutput = options;
    withOutput.insert(withOutput.end(), {"--sortie", scratch / "liste.txt"});
    CliRun toFile = RunCli(scratch, withOutput);
    EXPECT_EQ(toFile.exitCode, 0u);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadAll(scratch / "liste.txt"), toStdout.out);

    CliRun full = RunCli(scratch, {"--liste", tree.path(), "--dates", "--sans-extensions"});
    EXPECT_EQ(full.out, TextFileBytes({tree / "sous-dossier\\été / 1 janvier 2010 0h 0mn 0s"}));
}

TEST_F(Cli, NamesOutsideTheCodePageGiveAUtf8File) {
    tree.Write("日本.txt", "");
    CliRun run = RunCli(scratch, {"--liste", tree.path(), "--chemin", "nom"});
    EXPECT_EQ(run.out, "\xEF\xBB\xBF日本.txt\r\n");
}

TEST_F(Cli, RelativeAndLinuxFolders) {
    tree.Write("a.txt", "");
    CliRun relative = RunCli(scratch, {"--liste", "."}, tree.path());
    EXPECT_EQ(relative.out, TextFileBytes({tree / "a.txt"}));

    using UnixName = char*(CDECL*)(const wchar_t*);
    auto toUnix = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) GTEST_SKIP() << "not under Wine";
    char* unixPath = toUnix(Utf8ToWide(tree.path()).c_str());
    const std::string linuxFolder = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    CliRun linux = RunCli(scratch, {"--liste", linuxFolder, "--chemin", "relatif"});
    EXPECT_EQ(linux.exitCode, 0u) << linux.err;
    EXPECT_EQ(linux.out, "a.txt\r\n");
}

TEST_F(Cli, AnIncompleteListingIsToldAndExitsWithOne) {
    const std::string locked = tree.Write("verrouillé.txt", "x");
    UniqueHandle holder(CreateFileW(SystemPath(locked).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    CliRun run = RunCli(scratch, {"--liste", tree.path(), "--md5", "--chemin", "nom"});
    holder.Reset();
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.out, "verrouill\xE9.txt / illisible\r\n");
    EXPECT_TRUE(Contains(run.err, "Fichier illisible")) << run.err;
    // Without digests nothing needs reading: the listing is complete.
    holder.Reset(CreateFileW(SystemPath(locked).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(RunCli(scratch, {"--liste", tree.path()}).exitCode, 0u);
}

TEST_F(Cli, AnOutputThatCannotBeWrittenLeavesNothingBehind) {
    tree.Write("a.txt", "");
    CliRun run = RunCli(scratch, {"--liste", tree.path(), "--sortie", scratch / "absent\\liste.txt"});
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_TRUE(Contains(run.err, "Impossible d'écrire le fichier")) << run.err;

    // The listing is written, then cannot take the place of a folder of that name: nothing of it stays.
    TempFolder output;
    output.MakeFolder("occupé");
    run = RunCli(scratch, {"--liste", tree.path(), "--sortie", output / "occupé"});
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_TRUE(Contains(run.err, "Impossible d'écrire le fichier")) << run.err;
    std::vector<std::string> left;
    WIN32_FIND_DATAW found;
    const UniqueFindHandle find(FindFirstFileW(SystemPath(output / "*").c_str(), &found));
    ASSERT_TRUE(find.Valid());
    do left.push_back(WideToUtf8(found.cFileName));
    while (FindNextFileW(find.Get(), &found));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".", "..", "occupé"}));
}

TEST_F(Cli, AReportOfAFolderAndAComparisonOfTwo) {
    tree.Write("sous-dossier\\été.txt", "abc");
    CliRun report = RunCli(scratch, {"--rapport", tree.path(), "--sortie", scratch / "lundi.rap"});
    EXPECT_EQ(report.exitCode, 0u) << report.err;
    const StringList lines = SplitTextLines(TextFromFileBytes(ReadAll(scratch / "lundi.rap")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with(TextAfterLast(tree.path(), "\\") + " - ")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("sous-dossier\\été.txt / ")) << lines[1];

    // The same report twice: no difference.
    CliRun same = RunCli(scratch, {"--comparer", scratch / "lundi.rap", scratch / "lundi.rap"});
    EXPECT_EQ(same.exitCode, 0u) << same.err;
    const StringList text = SplitTextLines(TextFromFileBytes(same.out));
    ASSERT_EQ(text.size(), 29u);   // five lines of headers, three sections of eight
    EXPECT_EQ(text[1], "Comparaison des dossiers :");
    EXPECT_EQ(text.back(), "Néant");

    // A new file: a difference, written where asked.
    tree.Write("nouveau.txt", "");
    RunCli(scratch, {"--rapport", tree.path(), "--sortie", scratch / "mardi.rap"});
    CliRun changed = RunCli(scratch, {"--comparer", scratch / "lundi.rap", scratch / "mardi.rap", "--sortie",
                                      scratch / "diff.txt"});
    EXPECT_EQ(changed.exitCode, 1u) << changed.err;
    EXPECT_EQ(changed.out, "");
    const StringList diff = SplitTextLines(TextFromFileBytes(ReadAll(scratch / "diff.txt")));
    EXPECT_NE(std::find(diff.begin(), diff.end(), "nouveau.txt"), diff.end());

    CliRun invalid = RunCli(scratch, {"--comparer", scratch / "lundi.rap", scratch / "absent.rap"});
    EXPECT_EQ(invalid.exitCode, 2u);
    EXPECT_TRUE(Contains(invalid.err, "Le fichier « " + scratch / "absent.rap" + " » est introuvable.")) << invalid.err;
    EXPECT_EQ(invalid.out, "");
}

TEST_F(Cli, AnFtpFolderIsListedAndReportedAsTheWindowWould) {
    tree.Write("pub\\img\\a.png", "png");
    tree.Write("pub\\readme.txt", "");
    TestFtpServer server(PyftpdlibServer(tree.path()));
    const std::string url = "ftp://" + std::string(TestFtpUser) + "@127.0.0.1:" + std::to_string(server.port()) + "/pub";
    const CliPassword password{TestFtpPassword};

    CliRun list = RunCli(scratch, {"--liste", url, "--chemin", "relatif"}, password);
    EXPECT_EQ(list.exitCode, 0u) << list.err;
    StringList lines = SplitTextLines(TextFromFileBytes(list.out));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (StringList{"\\img\\a.png", "\\readme.txt"}));

    CliRun report = RunCli(scratch, {"--rapport", url, "--actif"}, password);
    EXPECT_EQ(report.exitCode, 0u) << report.err;
    const StringList reportLines = SplitTextLines(TextFromFileBytes(report.out));
    ASSERT_EQ(reportLines.size(), 3u);
    EXPECT_TRUE(reportLines[0].starts_with("127.0.0.1\\pub - ")) << reportLines[0];

    CliRun refused = RunCli(scratch, {"--liste", url}, CliPassword{"mauvais"});
    EXPECT_EQ(refused.exitCode, 2u);
    EXPECT_FALSE(refused.err.empty());
    EXPECT_EQ(refused.err.find("mauvais"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");

    // Without the variable and without a console to ask on, the listing says what is missing.
    CliRun noPassword = RunCli(scratch, {"--liste", url});
    EXPECT_EQ(noPassword.exitCode, 2u);
    EXPECT_TRUE(Contains(noPassword.err, "VARNOLET_FTP_MOT_DE_PASSE")) << noPassword.err;
}

// With --mlsd a server that offers MLSD gives the dates of its files to the second, shown in
// local time: the listing of the folder through the server is the listing of the folder itself.
TEST_F(Cli, WithMlsdAnFtpListingShowsTheDatesOfTheLocalListing) {
    tree.Write("pub\\img\\a.png", "png");
    tree.Write("pub\\readme.txt", "");
    TestFtpServer server(PyftpdlibServer(tree.path()));
    const std::string url = "ftp://" + std::string(TestFtpUser) + "@127.0.0.1:" + std::to_string(server.port()) + "/pub";

    CliRun ftp = RunCli(scratch, {"--liste", url, "--chemin", "nom", "--dates", "--mlsd"}, CliPassword{TestFtpPassword});
    EXPECT_EQ(ftp.exitCode, 0u) << ftp.err;
    CliRun local = RunCli(scratch, {"--liste", tree / "pub", "--chemin", "nom", "--dates"});
    EXPECT_EQ(local.exitCode, 0u) << local.err;
    StringList ftpLines = SplitTextLines(TextFromFileBytes(ftp.out)), localLines = SplitTextLines(TextFromFileBytes(local.out));
    std::sort(ftpLines.begin(), ftpLines.end());
    std::sort(localLines.begin(), localLines.end());
    EXPECT_EQ(ftpLines.size(), 2u);
    EXPECT_EQ(ftpLines, localLines);
    server.Stop();
    const auto commands = server.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "FEAT"), commands.end());
    // The folder by its path, with no change of folder.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "MLSD pub"), commands.end());
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "LIST"), commands.end());
    EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), [](const std::string& c) { return c.starts_with("CWD"); }));
}

// Over TLS, a certificate that the system does not know ends the run and names its fingerprint;
// --empreinte with that fingerprint, or the authority trusted by the system, lets the listing go.
// Each run is a process of its own, which reads the root store as it is at its start.
TEST_F(Cli, AnFtpFolderOverTlsAndTheCertificateTheSystemDoesNotKnow) {
    tree.Write("pub\\secret.txt", "abc");
    TestFtpServer server(WithTls(PyftpdlibServer(tree.path()), "localhost"));
    const std::string url = "ftp://" + std::string(TestFtpUser) + "@localhost:" + std::to_string(server.port()) + "/pub";
    const std::string fingerprint = ReadFileBytes(TestCertificatesFolder() / "localhost.sha256").value_or("?");
    const CliPassword password{TestFtpPassword};

    CliRun unknown = RunCli(scratch, {"--liste", url, "--tls"}, password);
    EXPECT_EQ(unknown.exitCode, 2u);
    EXPECT_TRUE(Contains(unknown.err, "autorité inconnue")) << unknown.err;
    EXPECT_TRUE(Contains(unknown.err, "relancez avec --empreinte " + fingerprint)) << unknown.err;
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(server.Commands(), std::vector<std::string>{"AUTH TLS"});

    CliRun wrong = RunCli(scratch, {"--liste", url, "--empreinte", std::string(fingerprint).replace(0, 2, fingerprint[0] == 'A' ? "BB" : "AA")},
                          password);
    EXPECT_EQ(wrong.exitCode, 2u);
    EXPECT_TRUE(Contains(wrong.err, "n'a pas l'empreinte donnée par --empreinte")) << wrong.err;

    for (CliRun trusted : {RunCli(scratch, {"--liste", url, "--chemin", "relatif", "--empreinte", fingerprint}, password),
                           [&] {
                               TrustedTestAuthority authority;
                               return RunCli(scratch, {"--liste", url, "--chemin", "relatif", "--tls"}, password);
                           }()}) {
        EXPECT_EQ(trusted.exitCode, 0u) << trusted.err;
        EXPECT_EQ(SplitTextLines(TextFromFileBytes(trusted.out)), StringList{"\\secret.txt"});
        EXPECT_EQ(trusted.err, "");
    }
    // Every connection of both listings is secured.
    const std::vector<std::string> commands = server.Commands();
    EXPECT_GE(std::count(commands.begin(), commands.end(), "PROT P"), 2);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "PROT P"), std::count(commands.begin(), commands.end(), "USER varnolet"));
    for (const std::string& command : commands) EXPECT_EQ(command.find(TestFtpPassword), std::string::npos);
}

// A server that refuses AUTH TLS: the default goes on in plain FTP with a warning, --tls stops
// before anything is sent in clear, --sans-tls never asks.
TEST_F(Cli, AnFtpServerWithoutTls) {
    tree.Write("pub\\a.txt", "a");
    TestFtpServer server(PyftpdlibServer(tree.path()));
    const std::string url = "ftp://" + std::string(TestFtpUser) + "@127.0.0.1:" + std::to_string(server.port()) + "/pub";
    CliPassword password{TestFtpPassword};

    CliRun required = RunCli(scratch, {"--liste", url, "--tls"}, password);
    EXPECT_EQ(required.exitCode, 2u);
    EXPECT_TRUE(Contains(required.err, "refuse le chiffrement")) << required.err;
    EXPECT_EQ(server.Commands(), std::vector<std::string>{"AUTH TLS"});

    CliRun offered = RunCli(scratch, {"--liste", url}, password);
    EXPECT_EQ(offered.exitCode, 0u) << offered.err;
    EXPECT_EQ(offered.rawErr, std::string(PlainFtpWarning) + "\n");
    const std::vector<std::string> commands = server.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "AUTH TLS"), 2);

    const std::size_t before = server.Commands().size();
    CliRun plain = RunCli(scratch, {"--liste", url, "--sans-tls"}, password);
    EXPECT_EQ(plain.exitCode, 0u) << plain.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(server.Commands().at(before), "USER varnolet");
}

// A folder named in the URL (percent-encoded UTF-8) on a server whose names travel in
// Windows-1252: each accented name is sent as the bytes its parent's listing wrote.
TEST_F(Cli, AnAccentedFtpFolderOfTheUrlIsReachedOnAWindows1252Server) {
    tree.Write("pub\\Été 2008\\Noël\\sapin.jpg", "jpg");
    tree.Write("pub\\Été 2008\\programme.txt", "");
    TestFtpServer server(WithCp1252Names(PyftpdlibServer(tree.path())));
    const std::string url = "ftp://" + std::string(TestFtpUser) + "@127.0.0.1:" + std::to_string(server.port()) +
                            "/pub/%C3%89t%C3%A9%202008";
    CliPassword password{TestFtpPassword};
    CliRun list = RunCli(scratch, {"--liste", url, "--chemin", "relatif", "--connexions", "1"}, password);
    EXPECT_EQ(list.exitCode, 0u) << list.err;
    StringList lines = SplitTextLines(TextFromFileBytes(list.out));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (StringList{"\\Noël\\sapin.jpg", "\\programme.txt"}));
    // "pub" listed to find the bytes of "Été 2008", then each folder by its full path.
    EXPECT_EQ(WalkCommands(server), (std::vector<std::string>{"CWD /pub", "LIST", "CWD /pub/\xC9t\xE9 2008", "LIST",
                                                              "CWD /pub/\xC9t\xE9 2008/No\xEBl", "LIST"}));
}

// A server whose folder lists itself as a subfolder: the listing stops at its depth bound and says why.
TEST_F(Cli, AnFtpTreeThatLoopsStopsWithAMessage) {
    TestFtpServer server(ScriptedFtpServer("loop"));
    CliPassword password{"x"};
    CliRun run = RunCli(scratch, {"--liste", "ftp://varnolet@127.0.0.1:" + std::to_string(server.port()) + "/"}, password);
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_TRUE(Contains(run.err, "Listage arrêté au dossier « boucle\\boucle\\boucle\\…\\boucle\\boucle\\boucle » : il "
                                  "est à plus de 1 000 niveaux sous le dossier choisi.")) << run.err;
    const std::vector<std::string> commands = server.Commands();
    const auto count = [&](const std::string& start) {
        return std::count_if(commands.begin(), commands.end(), [&](const std::string& c) { return c.starts_with(start); });
    };
    EXPECT_EQ(count("CWD /boucle"), static_cast<std::ptrdiff_t>(MaxFtpWalkDepth));
    EXPECT_EQ(count("CWD /boucle/boucle"), static_cast<std::ptrdiff_t>(MaxFtpWalkDepth) - 1);
    EXPECT_EQ(count("CWD .."), 0);
}

namespace {

TEST_F(Cli, AComparisonWithinTheDateTolerance) {
    scratch.Write("hiver.rap", "Photos - 1 mars 2008 10h 0mn 0s\r\na / 2 mars 2008 8h 0mn 0s\r\n");
    scratch.Write("ete.rap", "Photos - 1 juin 2008 10h 0mn 0s\r\na / 2 mars 2008 9h 0mn 2s\r\n");
    const std::string r1 = scratch / "hiver.rap", r2 = scratch / "ete.rap";
    EXPECT_EQ(RunCli(scratch, {"--comparer", r1, r2}).exitCode, 1u);
    EXPECT_EQ(RunCli(scratch, {"--comparer", r1, r2, "--heure-ete"}).exitCode, 1u);
    const CliRun same = RunCli(scratch, {"--comparer", r1, r2, "--heure-ete", "--tolerance", "2"});
    EXPECT_EQ(same.exitCode, 0u) << same.err;
    EXPECT_EQ(SplitTextLines(TextFromFileBytes(same.out)).back(), "Néant");
}

// A report shows its files' dates with the offset of local time in force when it was made: one
// made in Paris in summer and one made there in winter each agree with an inventory of the same
// files, whichever offset is in force on the day of the comparison. Run in that time zone (the
// test win_tests_paris: TZ=Europe/Paris, which Wine follows).
TEST_F(Cli, AReportAndAnInventoryAgreeWhicheverOffsetTheReportWasMadeWith) {
    TIME_ZONE_INFORMATION zone;
    if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_UNKNOWN || zone.Bias != -60 || zone.DaylightBias != -60)
        GTEST_SKIP() << "not in the time zone of Paris";
    SetModified(tree.Write("juillet.txt", "j"), 1784109600);   // 2026-07-15T10:00:00Z
    SetModified(tree.Write("janvier.txt", "J"), 1768471200);   // 2026-01-15T10:00:00Z
    // As a report made in Paris on either day shows them: +2 h in summer, +1 h in winter.
    scratch.Write("ete.rap", "Photos - 15 juillet 2026 12h 0mn 5s\r\njuillet.txt / 15 juillet 2026 12h 0mn 0s\r\n"
                             "janvier.txt / 15 janvier 2026 12h 0mn 0s\r\n");
    scratch.Write("hiver.rap", "Photos - 15 janvier 2026 11h 0mn 5s\r\njuillet.txt / 15 juillet 2026 11h 0mn 0s\r\n"
                               "janvier.txt / 15 janvier 2026 11h 0mn 0s\r\n");
    ASSERT_EQ(RunCli(scratch, {"--inventaire", tree.path(), "--sortie", scratch / "photos.csv"}).exitCode, 0u);
    for (const char* report : {"ete.rap", "hiver.rap"}) {
        const CliRun first = RunCli(scratch, {"--comparer", scratch / report, scratch / "photos.csv"});
        EXPECT_EQ(first.exitCode, 0u) << report << "\n" << first.err;
        const CliRun second = RunCli(scratch, {"--comparer", scratch / "photos.csv", scratch / report});
        EXPECT_EQ(second.exitCode, 0u) << report << "\n" << second.err;
    }
}

}  // namespace

namespace {

StringList SortedLines(const std::string& bytes) {
    StringList lines = SplitTextLines(TextFromFileBytes(bytes));
    std::sort(lines.begin(), lines.end());
    return lines;
}


// The files of a folder, sorted.
std::vector<std::string> FilesIn(const TempFolder& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const UniqueFindHandle find(FindFirstFileW(SystemPath(folder / "*").c_str(), &found));
    if (!find.Valid()) return names;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(WideToUtf8(found.cFileName));
    while (FindNextFileW(find.Get(), &found));
    std::sort(names.begin(), names.end());
    return names;
}

// A stored report against the folder as it is now, local and on an FTP server: listed at once as
// --rapport would list it, compared, nothing written; the summary of the differences on standard error.
TEST_F(Cli, AReportAgainstTheLiveFolder) {
    tree.Write("sous-dossier\\été.txt", "abc");
    tree.Write("b.txt", "");
    TempFolder reports;
    ASSERT_EQ(RunCli(scratch, {"--rapport", tree.path(), "--sortie", reports / "lundi.rap"}).exitCode, 0u);

    CliRun same = RunCli(scratch, {"--comparer", reports / "lundi.rap", tree.path()});
    EXPECT_EQ(same.exitCode, 0u) << same.err;
    EXPECT_EQ(SplitTextLines(TextFromFileBytes(same.out)).back(), "Néant");
    EXPECT_TRUE(Contains(same.err, "0 fichiers présents seulement dans le rapport 1, 0 seulement dans le rapport 2, 0 modifiés"))
        << same.err;

    tree.Write("nouveau.txt", "");
    DeleteFileW(SystemPath(tree / "b.txt").c_str());
    CliRun differ = RunCli(scratch, {"--comparer", reports / "lundi.rap", tree.path()});
    EXPECT_EQ(differ.exitCode, 1u) << differ.err;
    EXPECT_TRUE(Contains(differ.err, "1 fichiers présents seulement dans le rapport 1, 1 seulement dans le rapport 2, 0 modifiés"))
        << differ.err;
    EXPECT_EQ(FilesIn(reports), (std::vector<std::string>{"lundi.rap"}));   // nothing written beside it
    EXPECT_EQ(FilesIn(tree), (std::vector<std::string>{"nouveau.txt"}));

    // The same on an FTP server.
    TempFolder served;
    served.Write("pub\\a.txt", "a");
    TestFtpServer server(PyftpdlibServer(served.path()));
    const std::string url = "ftp://" + std::string(TestFtpUser) + "@127.0.0.1:" + std::to_string(server.port()) + "/pub";
    CliPassword password{TestFtpPassword};
    ASSERT_EQ(RunCli(scratch, {"--rapport", url, "--sortie", reports / "ftp.rap"}, password).exitCode, 0u);
    CliRun ftpSame = RunCli(scratch, {"--comparer", reports / "ftp.rap", url}, password);
    EXPECT_EQ(ftpSame.exitCode, 0u) << ftpSame.err;
    served.Write("pub\\b.txt", "b");
    EXPECT_EQ(RunCli(scratch, {"--comparer", reports / "ftp.rap", url}, password).exitCode, 1u);

    // The live folder is filtered as its report was.
    tree.Write("brouillon.tmp", "");
    ASSERT_EQ(RunCli(scratch, {"--rapport", tree.path(), "--exclure", "*.tmp", "--sortie", reports / "mardi.rap"}).exitCode, 0u);
    tree.Write("autre.tmp", "");
    EXPECT_EQ(RunCli(scratch, {"--comparer", reports / "mardi.rap", tree.path(), "--exclure", "*.tmp"}).exitCode, 0u);
    EXPECT_EQ(RunCli(scratch, {"--comparer", reports / "mardi.rap", tree.path()}).exitCode, 1u);

    // A folder that cannot be listed, or a report that cannot be read: exit 2.
    EXPECT_EQ(RunCli(scratch, {"--comparer", reports / "absent.rap", tree.path()}).exitCode, 2u);
}

}  // namespace

TEST_F(Cli, FiltersLeaveFilesAndFoldersOutOfAListingAndAReport) {
    tree.Write("a.txt", "");
    tree.Write("b.tmp", "");
    tree.Write("cache\\c.txt", "");
    tree.Write("sous\\Cache\\d.txt", "");
    tree.Write("sous\\e.TXT", "");
    tree.Write("sous\\f.jpg", "");
    tree.Write("sous\\g.tmp.txt", "");
    const std::vector<std::string> filters = {"--exclure", "*.tmp", "--exclure", "cache", "--inclure", "*.txt"};

    std::vector<std::string> arguments = {"--liste", tree.path(), "--chemin", "relatif"};
    arguments.insert(arguments.end(), filters.begin(), filters.end());
    CliRun list = RunCli(scratch, arguments);
    EXPECT_EQ(list.exitCode, 0u) << list.err;
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(SortedLines(list.out), (StringList{"a.txt", "sous\\e.TXT", "sous\\g.tmp.txt"}));

    arguments = {"--rapport", tree.path()};
    arguments.insert(arguments.end(), filters.begin(), filters.end());
    CliRun report = RunCli(scratch, arguments);
    EXPECT_EQ(report.exitCode, 0u) << report.err;
    StringList lines = SplitTextLines(TextFromFileBytes(report.out));
    ASSERT_EQ(lines.size(), 4u);
    for (std::string& line : lines) line = line.substr(0, line.find(" / "));
    std::sort(lines.begin() + 1, lines.end());
    EXPECT_EQ(StringList(lines.begin() + 1, lines.end()), (StringList{"a.txt", "sous\\e.TXT", "sous\\g.tmp.txt"}));

    // Without a filter, everything as before.
    CliRun all = RunCli(scratch, {"--liste", tree.path(), "--chemin", "relatif"});
    EXPECT_EQ(SortedLines(all.out).size(), 7u);

    CliRun wrong = RunCli(scratch, {"--liste", tree.path(), "--inclure", "**"});
    EXPECT_EQ(wrong.exitCode, 2u);
    EXPECT_TRUE(Contains(wrong.err, "Le motif « ** » de --inclure garderait tous les fichiers")) << wrong.err;
    EXPECT_EQ(wrong.out, "");
    EXPECT_TRUE(Contains(RunCli(scratch, {"--aide"}).out, "--exclure MOTIF"));
}

// An excluded folder of an FTP listing is never entered: the server receives no CWD into it.
TEST_F(Cli, AnFtpListingNeverEntersAnExcludedFolder) {
    tree.Write("pub\\img\\a.png", "png");
    tree.Write("pub\\img\\a.png.bak", "");
    tree.Write("pub\\Tmp\\t.txt", "");
    tree.Write("pub\\readme.txt", "");
    TestFtpServer server(PyftpdlibServer(tree.path()));
    const std::string url = "ftp://" + std::string(TestFtpUser) + "@127.0.0.1:" + std::to_string(server.port()) + "/pub";
    CliPassword password{TestFtpPassword};
    CliRun list = RunCli(scratch, {"--liste", url, "--chemin", "relatif", "--exclure", "tmp", "--exclure", "*.bak",
                                   "--connexions", "1"},
                         password);
    EXPECT_EQ(list.exitCode, 0u) << list.err;
    EXPECT_EQ(SortedLines(list.out), (StringList{"\\img\\a.png", "\\readme.txt"}));
    EXPECT_EQ(WalkCommands(server), (std::vector<std::string>{"CWD /pub", "LIST", "CWD /pub/img", "LIST"}));
}
