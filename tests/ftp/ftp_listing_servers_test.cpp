// FTP walks against real servers that write their listings each in their own way: vsftpd (its own
// "ls -l" lines, no MLSD), pyftpdlib (MLSD offered), and the scripted server for the line layouts
// of other servers.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>

#include "ftp/ftp_client_walk_win.h"
#include "listing/file_system_win.h"
#include "support/ftp_server.h"
#include "support/recording_sink.h"
#include "support/temp_folder.h"
#include "support/tls_test_certificates.h"
#include "win/handles.h"

namespace {

const LocalDateTime Today{2026, 12, 16};

// The files of a walk of the login folder over a connected client, with dates as the window walks.
RecordingSink WalkLoginFolder(FtpClient& client, const LocalDateTime& today = Today) {
    RecordingSink files;
    const CancelToken cancel;
    WalkFtpClientFolder(client, files, WalkOptions{}, cancel, "", today, [] {});
    return files;
}

// A tree with names that columns could swallow: spaces inside, a folder below a folder.
void WriteTree(const TempFolder& files) {
    files.Write("racine.txt", "abc");
    files.Write("dossier avec espaces\\fichier  à  deux espaces.txt", "12345");
    files.Write("dossier avec espaces\\sous\\vide.bin", "");
    files.MakeFolder("dossier vide");
}

TEST(FtpListingServers, VsftpdIsWalkedWithItsOwnLines) {
    TempFolder files;
    WriteTree(files);
    TestFtpServer server(VsftpdServer(files.path()));
    FtpClient client;
    client.settings = server.Settings();
    client.Connect();
    EXPECT_EQ(client.SystemDescription(), "UNIX Type: L8");
    const RecordingSink walked = WalkLoginFolder(client);
    client.Disconnect();

    StringList paths = walked.Paths();
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (StringList{"dossier avec espaces\\fichier  à  deux espaces.txt", "dossier avec espaces\\sous\\vide.bin",
                                 "racine.txt"}));
    for (const ListedFile& file : walked.files) EXPECT_NE(file.dateText, "") << file.path;
    server.Stop();   // every command logged is then read
    const auto commands = server.Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], "USER anonymous");   // no password asked
    EXPECT_EQ(commands[1], "SYST");
    EXPECT_EQ(commands.back(), "QUIT");
    EXPECT_EQ(WalkCommands(server),
              (std::vector<std::string>{"LIST", "CWD dossier avec espaces", "LIST", "CWD sous", "LIST", "CWD ..", "CWD ..",
                                        "CWD dossier vide", "LIST", "CWD .."}));
}

// Seconds since 1970 (UTC) as a file time.
FILETIME FileTimeOf(std::int64_t seconds) {
    ULARGE_INTEGER ticks;
    ticks.QuadPart = static_cast<ULONGLONG>((seconds + 11'644'473'600LL) * 10'000'000LL);
    return {ticks.LowPart, ticks.HighPart};
}

std::int64_t NowSeconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULARGE_INTEGER ticks{{now.dwLowDateTime, now.dwHighDateTime}};
    return static_cast<std::int64_t>(ticks.QuadPart / 10'000'000ULL) - 11'644'473'600LL;
}

void SetModified(const std::string& path, std::int64_t seconds) {
    const UniqueHandle file(CreateFileW(SystemPath(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(file.Valid()) << path;
    const FILETIME time = FileTimeOf(seconds);
    EXPECT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &time));
}

LocalDateTime LocalToday() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay};
}

// What a walk found of each file, by path.
struct WalkedFile {
    std::string date;
    FileFacts facts;
};

std::map<std::string, WalkedFile> WalkWithFacts(const TestFtpServer& server, bool mlsd, bool& offersMlsd) {
    FtpClient client;
    client.settings = server.Settings();
    client.settings.mlsd = mlsd;
    client.Connect();
    offersMlsd = client.OffersMlsd();
    const RecordingSink walked = WalkLoginFolder(client, LocalToday());
    client.Disconnect();
    std::map<std::string, WalkedFile> files;
    for (const ListedFile& file : walked.files) files[file.path] = {file.dateText, file.facts};
    return files;
}

// Stops the server first: vsftpd's commands are read from its log, all of them once it has stopped.
bool Sent(TestFtpServer& server, const std::string& command) {
    server.Stop();
    const auto commands = server.Commands();
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// One tree through vsftpd (LIST only, its own lines, GMT dates to the minute or the day) and
// through pyftpdlib with MLSD (UTC to the second): the same files, sizes and instants, each as
// finely as its server tells it; MLSD dates shown as the local walk shows the same files.
TEST(FtpListingServers, VsftpdListAndPyftpdlibMlsdAgreeOnTheSameTree) {
    TempFolder files;
    WriteTree(files);
    files.Write("ancien.log", std::string(4321, 'x'));
    const std::int64_t recent = NowSeconds() - 2 * 86400 - NowSeconds() % 60 + 37;   // seconds 37
    const std::int64_t old = 1563626096;                                                // 2019-07-20 12:34:56 UTC
    SetModified(files / "racine.txt", recent);
    SetModified(files / "dossier avec espaces\\fichier  à  deux espaces.txt", recent);
    SetModified(files / "dossier avec espaces\\sous\\vide.bin", old);
    SetModified(files / "ancien.log", old);

    TestFtpServer vsftpd(VsftpdServer(files.path()));
    TestFtpServer pyftpd(PyftpdlibServer(files.path()));
    bool vsftpdOffers = true, pyftpdOffers = false;
    const auto byList = WalkWithFacts(vsftpd, true, vsftpdOffers);
    const auto byMlsd = WalkWithFacts(pyftpd, true, pyftpdOffers);
    EXPECT_FALSE(vsftpdOffers);
    EXPECT_TRUE(pyftpdOffers);
    EXPECT_TRUE(Sent(vsftpd, "FEAT") && Sent(vsftpd, "LIST") && !Sent(vsftpd, "MLSD"));
    EXPECT_TRUE(Sent(pyftpd, "FEAT") && Sent(pyftpd, "MLSD") && !Sent(pyftpd, "LIST"));

    ASSERT_EQ(byList.size(), 4u);
    ASSERT_EQ(byMlsd.size(), 4u);
    for (const auto& [path, mlsd] : byMlsd) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(byList.contains(path));
        const FileFacts& list = byList.at(path).facts;
        EXPECT_EQ(mlsd.facts.precision, DatePrecision::Second);
        EXPECT_EQ(list.size, mlsd.facts.size);
        const bool isOld = mlsd.facts.modifiedUtc == old;
        EXPECT_EQ(mlsd.facts.modifiedUtc, isOld ? old : recent);
        // vsftpd writes the year alone for dates older than six months.
        EXPECT_EQ(list.precision, isOld ? DatePrecision::Day : DatePrecision::Minute);
        const std::int64_t unit = isOld ? 86400 : 60;
        EXPECT_EQ(list.modifiedUtc, mlsd.facts.modifiedUtc - mlsd.facts.modifiedUtc % unit);
    }

    // The local walk of the same folder shows the same dates as MLSD, and knows the same facts.
    RecordingSink local;
    Win32FileSystem disk;
    const CancelToken cancel;
    MakeLocalWalk(local, WalkOptions{}, cancel, disk, [] {}).ListLocalFolder(files.path());
    ASSERT_EQ(local.files.size(), 4u);
    for (const ListedFile& file : local.files) {
        const std::string path(PathBelowFolder(file.path, files.path()));
        ASSERT_TRUE(byMlsd.contains(path)) << path;
        EXPECT_EQ(byMlsd.at(path).date, file.dateText) << path;
        EXPECT_EQ(byMlsd.at(path).facts, file.facts) << path;
    }
}

// Without --mlsd nothing changes: no FEAT, LIST, the dates as the server's lines write them.
TEST(FtpListingServers, FeatIsSentOnlyWhenMlsdIsAsked) {
    TempFolder files;
    WriteTree(files);
    TestFtpServer pyftpd(PyftpdlibServer(files.path()));
    bool offers = true;
    const auto byList = WalkWithFacts(pyftpd, false, offers);
    EXPECT_FALSE(offers);
    EXPECT_EQ(byList.size(), 3u);
    for (const auto& [path, file] : byList) EXPECT_EQ(file.facts.precision, DatePrecision::Minute) << path;

    FtpClient client;
    client.settings = pyftpd.Settings();
    client.Connect();
    try {
        client.FetchMlsdListing();
        ADD_FAILURE() << "MLSD sent without FEAT";
    } catch (const FtpError& e) {
        EXPECT_STREQ(e.what(), "Le serveur ne propose pas la commande MLSD.");
    }
    client.Disconnect();
    EXPECT_FALSE(Sent(pyftpd, "FEAT"));
    EXPECT_FALSE(Sent(pyftpd, "MLSD"));
}

// A server whose MLST facts type, size and modify are off: they are turned on with OPTS MLST
// before the first listing. Names keep their spaces.
TEST(FtpListingServers, MlsdFactsThatAreOffAreTurnedOnFirst) {
    TestFtpServer server(ScriptedFtpServer("mlsd-facts-off"));
    FtpClient client;
    client.settings = server.Settings();
    client.settings.mlsd = true;
    client.Connect();
    EXPECT_TRUE(client.OffersMlsd());
    const RecordingSink walked = WalkLoginFolder(client);
    client.Disconnect();
    EXPECT_EQ(walked.Paths(), (StringList{"sous dossier\\ vide ", "données.txt"}));
    EXPECT_EQ(walked.Facts(), (std::vector<FileFacts>{{0, 1577836799, DatePrecision::Second},
                                                           {1234, 1709220645, DatePrecision::Second}}));
    EXPECT_EQ(server.Commands(),
              (std::vector<std::string>{"USER varnolet", "PASS ******", "SYST", "FEAT", "OPTS MLST type;size;modify;", "TYPE A",
                                        "PASV", "MLSD", "CWD sous dossier", "PASV", "MLSD", "CWD ..", "QUIT"}));
}

// The line layouts of other servers, each alone in the login folder and among ordinary lines of
// its layout in the folder "mixte", read right through the client and the walk.
TEST(FtpListingServers, LineLayoutsOfOtherServersAloneAndMixed) {
    struct Case {
        const char* form;
        StringList paths;
        StringList dates;
        std::vector<std::int64_t> sizes;
    } cases[] = {
        {"unix-iso",
         {"mixte\\classique.txt", "mixte\\iso.txt", "mixte\\ancien.txt", "name"},
         {"5 mars 2026 14h 7mn 0s", "7 juin 2005 21h 22mn 0s", "12 janvier 2020 0h 0mn 0s", "7 juin 2005 21h 22mn 0s"},
         {1234, 531, 99, 531}},
        {"unix-no-group",
         {"mixte\\classique.txt", "mixte\\std", "mixte\\ancien.txt", "std"},
         {"5 mars 2026 14h 7mn 0s", "25 mai 2026 12h 12mn 0s", "12 janvier 2020 0h 0mn 0s", "25 mai 2026 12h 12mn 0s"},
         {1234, 3518644, 99, 3518644}},
        {"unix-domain",
         {"mixte\\classique.txt", "mixte\\.metadata", "mixte\\ancien.txt", ".metadata"},
         {"5 mars 2026 14h 7mn 0s", "2 octobre 2026 10h 59mn 0s", "12 janvier 2020 0h 0mn 0s", "2 octobre 2026 10h 59mn 0s"},
         {1234, 77, 99, 77}},
        {"dos-iso",
         {"mixte\\readme.txt", "mixte\\iso.txt", "mixte\\court.txt", "file"},
         {"30 novembre 1999 0h 10mn 0s", "2 septembre 2002 19h 6mn 0s", "12 avril 2008 15h 45mn 0s", "2 septembre 2002 19h 6mn 0s"},
         {2048, 9730, 5, 9730}},
        {"iis-four-digit-years",
         {"mixte\\readme.txt", "mixte\\Post_PRR.dat", "mixte\\court.txt", "Post_PRR.dat"},
         {"30 novembre 1999 0h 10mn 0s", "7 août 2015 19h 50mn 0s", "12 avril 2008 15h 45mn 0s", "7 août 2015 19h 50mn 0s"},
         {2048, 718, 5, 718}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        TestFtpServer server(ScriptedFtpServer(std::string("form-") + c.form));
        FtpClient client;
        client.settings = server.Settings();
        client.Connect();
        const RecordingSink walked = WalkLoginFolder(client);
        client.Disconnect();
        EXPECT_EQ(walked.Paths(), c.paths);
        EXPECT_EQ(walked.DateTexts(), c.dates);
        std::vector<std::int64_t> sizes;
        for (const auto& facts : walked.Facts()) sizes.push_back(facts.size);
        EXPECT_EQ(sizes, c.sizes);
    }
}

}  // namespace

namespace {

// vsftpd over TLS: the same walk, every listing on a TLS data connection that vsftpd starts only
// after its 150 reply, and close_notify awaited on both sides.
TEST(FtpListingServers, VsftpdIsWalkedOverTls) {
    TempFolder files;
    WriteTree(files);
    TestFtpServer server(WithTls(VsftpdServer(files.path()), "localhost"));
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        FtpClient client;
        client.settings = server.Settings(passive);
        client.settings.tls = FtpTls::Require;
        client.timeoutMs = 10000;
        client.trustCertificate = [](const FtpServerCertificate& certificate) { return certificate.facts.subject == "CN=localhost"; };
        client.Connect();
        EXPECT_FALSE(client.Encryption().empty());
        const RecordingSink walked = WalkLoginFolder(client);
        client.Disconnect();
        StringList paths = walked.Paths();
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, (StringList{"dossier avec espaces\\fichier  à  deux espaces.txt", "dossier avec espaces\\sous\\vide.bin",
                                     "racine.txt"}));
    }
    server.Stop();
    const auto commands = server.Commands();
    ASSERT_GE(commands.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 5),
              (std::vector<std::string>{"AUTH TLS", "USER anonymous", "PBSZ 0", "PROT P", "SYST"}));
}

}  // namespace
