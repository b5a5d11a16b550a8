// The FTP walk on several connections against real servers (pyftpdlib with LIST and MLSD, in UTF-8
// and in Windows-1252, vsftpd, pyftpdlib's TLS handler) and the scripted server's faults: the
// listing is the sequential walk's, whatever the number of connections.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "ftp/ftp_client_walk_win.h"
#include "ftp/ftp_parallel_walk_win.h"
#include "support/cli_run.h"
#include "support/ftp_server.h"
#include "support/recording_sink.h"
#include "support/temp_folder.h"
#include "support/tls_test_certificates.h"

namespace {

// Checks that the FTP walk on several connections gives the same listing as the walk on one
// connection. Each comparison writes or scripts a folder tree, starts a test server on it, and
// collects the result of a walk into a Listed, so that paths, dates, facts, notes and error text
// can be compared field by field. Both walks are given this same fixed day. The server's command
// log then shows how the listing was obtained: logins, folder changes and data connections. The
// batch tests run the command line instead and compare its output, error text and exit code.
const LocalDateTime Today{2026, 12, 16};

// Accented names, a folder the filter leaves out, files it leaves out, and enough folders for
// eight connections to share.
void WriteTree(const TempFolder& files) {
    files.Write("racine.txt", "abc");
    files.Write("Été\\à la plage.jpg", "jpg");
    files.Write("Été\\sous\\x.tmp", "");
    files.Write("Été\\sous\\y.txt", "y");
    files.Write("cache\\laissé.txt", "");
    // un.txt holds i bytes, from 0 in "dossier 0" to 7 in "dossier 7", so the eight files that
    // share a name differ in size. Each vide folder adds no path to a listing but still costs the
    // server one listing command. The tests count on these numbers, so a change here changes their
    // expected totals.
    for (int i = 0; i < 8; ++i) {
        const std::string folder = "a\\dossier " + std::to_string(i);
        files.Write(folder + "\\un.txt", std::string(static_cast<std::size_t>(i), 'x'));
        files.Write(folder + "\\deux.tmp", "");
        files.MakeFolder(folder + "\\vide");
    }
    files.Write("z.txt", "z");
}

// The outcome of one walk, in a form two walks can be compared by. Keep fills paths, dates and
// facts from the sink; notes come only from the parallel walk's callback, and error stays empty
// unless the walk threw.
struct Listed {
    StringList paths, dates, notes;
    std::vector<FileFacts> facts;
    std::string error;

    void Keep(const RecordingSink& files) {
        paths = files.Paths();
        dates = files.DateTexts();
        facts = files.Facts();
    }
};

// Both kinds of walk take their settings from here, so a sequential and a parallel run on one
// server differ in the number of connections and not in the listing command asked for.
FtpSettings SettingsOf(const TestFtpServer& server, bool mlsd) {
    FtpSettings settings = server.Settings();
    settings.mlsd = mlsd;
    return settings;
}

// The window's walk: one connection, folders changed by name.
Listed Sequentially(const TestFtpServer& server, bool mlsd, const PathFilter* filter, const std::string& folder = "") {
    FtpClient client;
    client.settings = SettingsOf(server, mlsd);
    client.timeoutMs = 10000;
    RecordingSink files;
    const CancelToken cancel;
    Listed listed;
    try {
        client.Connect();
        WalkFtpClientFolder(client, files, WalkOptions{}, cancel, folder, Today, [] {}, filter);
    } catch (const std::exception& e) {
        // A failure is kept as text, not thrown on, so the caller can assert on it. Keep runs
        // after the catch and therefore also records the files found before a failure.
        listed.error = e.what();
    }
    listed.Keep(files);
    return listed;
}

// The model is not connected by this function: it only carries the settings, time limit and
// certificate callback for the connections the walk opens itself. The cancel token is never
// triggered, so the walk ends by finishing or by throwing.
Listed InParallel(const FtpClient& model, int connections, const PathFilter* filter, const std::string& folder = "") {
    RecordingSink files;
    const CancelToken cancel;
    FtpParallelRun run;
    run.connections = connections;
    run.filter = filter;
    Listed listed;
    run.onNote = [&](const std::string& note) { listed.notes.push_back(note); };
    try {
        WalkFtpFolderInParallel(model, files, WalkOptions{}, cancel, folder, Today, [] {}, run);
    } catch (const std::exception& e) {
        listed.error = e.what();
    }
    listed.Keep(files);
    return listed;
}

Listed InParallel(const TestFtpServer& server, bool mlsd, int connections, const PathFilter* filter, const std::string& folder = "") {
    FtpClient model;
    model.settings = SettingsOf(server, mlsd);
    model.timeoutMs = 10000;
    return InParallel(model, connections, filter, folder);
}

// Counts by prefix, so "CWD" covers every folder change, while "CWD /" covers only those to an
// absolute path and "CWD .." those to the parent.
std::size_t CountOf(const std::vector<std::string>& commands, const std::string& prefix) {
    return static_cast<std::size_t>(std::count_if(commands.begin(), commands.end(), [&](const std::string& c) { return c.starts_with(prefix); }));
}

// vsftpd is tested before cp1252 when the server is chosen, so cp1252 has an effect only when
// vsftpd is false.
struct ServerCase {
    const char* name;
    bool vsftpd, cp1252, mlsd;
};

class FtpParallelServers : public testing::TestWithParam<ServerCase> {};

TEST_P(FtpParallelServers, OneThreeOrEightConnectionsListWhatTheWindowsWalkLists) {
    const ServerCase& c = GetParam();
    TempFolder files;
    WriteTree(files);
    TestFtpServer server(c.vsftpd ? VsftpdServer(files.path()) : c.cp1252 ? WithCp1252Names(PyftpdlibServer(files.path()))
                                                                          : PyftpdlibServer(files.path()));
    PathFilter filter;
    filter.Exclude("*.tmp");
    filter.Exclude("cache");
    for (const std::string folder : {"", "Été"}) {
        SCOPED_TRACE(folder);
        // The reference is made anew for each folder, on the same server and with the same listing
        // command, so a difference can only come from the parallel walk.
        const Listed expected = Sequentially(server, c.mlsd, &filter, folder);
        ASSERT_EQ(expected.error, "");
        // From the login folder: racine.txt, z.txt, two files below Été and eight un.txt make 12.
        // From Été: the picture and sous\y.txt make 2. This guards against two walks that agree
        // because both found too little.
        ASSERT_EQ(expected.paths.size(), folder.empty() ? 12u : 2u);
        for (const int connections : {1, 3, 8}) {
            SCOPED_TRACE(connections);
            // The log grows over all the walks on this server, so its length is noted first and
            // only the commands added after it are counted.
            const std::size_t before = server.Commands().size();
            const Listed parallel = InParallel(server, c.mlsd, connections, &filter, folder);
            EXPECT_EQ(parallel.error, "");
            EXPECT_EQ(parallel.paths, expected.paths);
            EXPECT_EQ(parallel.dates, expected.dates);
            EXPECT_EQ(parallel.facts, expected.facts);
            EXPECT_TRUE(parallel.notes.empty()) << parallel.notes.front();
            if (c.vsftpd) continue;   // vsftpd logs its commands late
            const std::vector<std::string> all = server.Commands();
            const std::vector<std::string> commands(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
            // Going up with ".." would tie a connection to the folder it visited last. Without it,
            // a connection can take a folder from any part of the tree.
            EXPECT_EQ(CountOf(commands, "CWD .."), 0u);
            EXPECT_EQ(CountOf(commands, "PASV"), 0u);
            // A walk over before every connection has logged in leaves the late ones unused.
            EXPECT_LE(CountOf(commands, "USER"), static_cast<std::size_t>(connections));
            EXPECT_LE(CountOf(commands, "QUIT"), CountOf(commands, "USER"));
            // An excluded folder must not be entered at all; dropping its files from the result
            // afterwards would give the same paths but still cost a listing.
            EXPECT_EQ(CountOf(commands, "CWD cache") + CountOf(commands, "CWD /cache") + CountOf(commands, "MLSD cache"), 0u);
            if (c.mlsd) {
                EXPECT_EQ(CountOf(commands, "CWD"), 0u);
                // 20 is the login folder, Été, sous and a, then eight dossier folders and the
                // eight empty vide folders; cache is left out. For Été it is 3: the login folder,
                // Été and sous.
                EXPECT_EQ(CountOf(commands, "MLSD"), folder.empty() ? 20u : 3u);   // "Été" is looked up in the login folder
            } else {
                // Each LIST has exactly one absolute folder change, so no connection relies on
                // where an earlier listing left it.
                EXPECT_EQ(CountOf(commands, "CWD /"), CountOf(commands, "LIST"));
                // A data connection serves a single transfer, so each LIST needs its own EPSV.
                EXPECT_EQ(CountOf(commands, "EPSV"), CountOf(commands, "LIST"));
            }
        }
    }
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores. The vsftpd case compares results only, as its command counts are skipped.
INSTANTIATE_TEST_SUITE_P(Servers, FtpParallelServers,
                         testing::Values(ServerCase{"pyftpdlib_LIST", false, false, false},
                                         ServerCase{"pyftpdlib_MLSD", false, false, true},
                                         ServerCase{"pyftpdlib_Windows1252", false, true, false},
                                         ServerCase{"vsftpd", true, false, false}),
                         [](const testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

// A connection closed by the server during a listing is opened again and its folder listed
// again; the listing is whole.
TEST(FtpParallelFaults, AConnectionDroppedMidWalkIsOpenedAgain) {
    // Compared without sorting, so the order is checked too: a folder listed a second time must
    // still take its place before the folders that follow it.
    const StringList expected{"a\\un.txt", "a\\sous\\x.txt", "racine.txt", "b\\deux.txt", "b\\deux\\y.txt", "b\\trois\\z.txt"};
    for (const int connections : {1, 3}) {
        SCOPED_TRACE(connections);
        // A new server for each number of connections gives a fresh script and an empty log, so
        // the login count below belongs to this walk alone.
        TestFtpServer server(ScriptedFtpServer("drop-once"));
        const Listed listed = InParallel(server, false, connections, nullptr);
        EXPECT_EQ(listed.error, "");
        EXPECT_EQ(listed.paths, expected);
        ASSERT_EQ(listed.notes.size(), 2u);
        EXPECT_TRUE(listed.notes[0].ends_with("n'a pas pu être listé (La connexion a été fermée par le serveur.) : il est "
                                              "demandé une seconde fois."))
            << listed.notes[0];
        EXPECT_TRUE(listed.notes[1].starts_with("Une connexion a été perdue (")) << listed.notes[1];
        // One replacement login is expected on top of the usual ones: 2 in all for one connection,
        // 4 for three. More would mean that connections that were not lost had been reopened.
        EXPECT_EQ(CountOf(server.Commands(), "USER"), static_cast<std::size_t>(connections) + 1);
    }
}

// A server that does not know EPSV is asked once; PASV from then on, on each connection.
TEST(FtpParallelFaults, AServerWithoutEpsvGetsPasv) {
    TestFtpServer server(ScriptedFtpServer("no-epsv"));
    const Listed listed = InParallel(server, false, 1, nullptr);
    EXPECT_EQ(listed.error, "");
    EXPECT_EQ(listed.paths.size(), 6u);
    const std::vector<std::string> commands = server.Commands();
    // With six folders to list, the first one tries EPSV and then falls back to PASV; the other
    // five go straight to PASV. That gives 1 EPSV, 6 PASV and 6 LIST.
    EXPECT_EQ(CountOf(commands, "EPSV"), 1u);
    EXPECT_EQ(CountOf(commands, "PASV"), 6u);
    EXPECT_EQ(CountOf(commands, "LIST"), 6u);
}

// A folder refused on one connection while the others list: the batch fails with the server's
// words, whatever the number of connections, and writes nothing.
TEST(FtpParallelFaults, AFolderRefusedOnOneConnectionFailsTheListingAndNothingIsWritten) {
    TempFolder scratch;
    TestFtpServer server(ScriptedFtpServer("refused-folder"));
    CliPassword password{"secret"};
    const std::string url = "ftp://varnolet@127.0.0.1:" + std::to_string(server.port()) + "/";
    std::string first;
    for (const char* connections : {"1", "4", "8"}) {
        SCOPED_TRACE(connections);
        CliRun run = RunCli(scratch, {"--liste", url, "--connexions", connections, "--sortie", scratch / "liste.txt"}, password);
        EXPECT_EQ(run.exitCode, 2u) << run.err;
        EXPECT_TRUE(Contains(run.err, "Dossier interdit.")) << run.err;
        EXPECT_EQ(ReadAll(scratch / "liste.txt"), "<absent>");
        // The first run's error text becomes the reference, so the message may not depend on the
        // number of connections or on which of them met the refusal.
        if (first.empty()) first = run.err;
        EXPECT_EQ(run.err, first);
    }
}

// The batch front end: the same bytes for 1, 3 and 8 connections, and from a server that takes
// three connections per address, with eight asked.
TEST(FtpParallelBatch, TheSameBytesWhateverTheConnectionsAndFromAServerThatLimitsThem) {
    TempFolder files, scratch;
    WriteTree(files);
    TestFtpServer server(PyftpdlibServer(files.path()));
    // The setup is completed inside the lambda because the extra arguments must be in place before
    // the server object is constructed from it.
    TestFtpServer limited([&] {
        TestFtpServerSetup setup = PyftpdlibServer(files.path());
        setup.arguments.insert(setup.arguments.end(), {"--max-cons-per-ip", "3"});
        return setup;
    }());
    CliPassword password{TestFtpPassword};
    const auto url = [](const TestFtpServer& s) { return "ftp://" + std::string(TestFtpUser) + "@127.0.0.1:" + std::to_string(s.port()) + "/"; };
    std::string expected;
    for (const char* connections : {"1", "3", "8"}) {
        SCOPED_TRACE(connections);
        CliRun run = RunCli(scratch, {"--liste", url(server), "--connexions", connections, "--dates", "--exclure", "*.tmp", "--sans-tls"}, password);
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_EQ(run.err, "");
        if (expected.empty()) expected = run.out;
        EXPECT_EQ(run.out, expected);
    }
    // One more than the 12 of the filtered walks above: only *.tmp is excluded here, so
    // cache\laissé.txt is listed as well.
    EXPECT_EQ(SplitTextLines(TextFromFileBytes(expected)).size(), 13u);

    CliRun run = RunCli(scratch, {"--liste", url(limited), "--connexions", "8", "--dates", "--exclure", "*.tmp", "--sans-tls"}, password);
    // Refused connections do not fail the listing: the output and exit code stay those of a full
    // run, and only the error stream tells that fewer connections were used.
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out, expected);
    EXPECT_TRUE(Contains(run.err, "des 8 connexions demandées (")) << run.err;
    EXPECT_TRUE(Contains(run.err, "le listage continue avec")) << run.err;

    // 17 is the first value above the accepted range.
    CliRun wrong = RunCli(scratch, {"--liste", url(server), "--connexions", "17"});
    EXPECT_EQ(wrong.exitCode, 2u);
    EXPECT_TRUE(Contains(wrong.err, "de 1 à 16")) << wrong.err;
}

// Over TLS every connection is secured with the certificate the first one accepted, which the
// user is asked about once.
TEST(FtpParallelTls, FourConnectionsOverTlsListAsOne) {
    TempFolder files;
    WriteTree(files);
    TestFtpServer server(WithTls(PyftpdlibServer(files.path()), "self-signed"));
    TrustedTestAuthority authority;   // trusted before this process's first check, as the other TLS tests need
    // If the file cannot be read, "?" takes its place, so the comparison in the callback cannot
    // succeed by matching an empty text.
    const std::string fingerprint = ReadFileBytes(TestCertificatesFolder() / "self-signed.sha256").value_or("?");
    int asked = 0;
    FtpClient model;
    model.settings = server.Settings();
    model.settings.tls = FtpTls::Require;
    model.timeoutMs = 10000;
    model.trustCertificate = [&](const FtpServerCertificate& certificate) {
        ++asked;
        return certificate.fingerprint == fingerprint;
    };
    FtpClient one;
    one.settings = model.settings;
    one.timeoutMs = 10000;
    // The copied callback still refers to the same counter, so this client's connection raises it
    // too. It is set back to zero before the parallel walk for that reason.
    one.trustCertificate = model.trustCertificate;
    one.Connect();
    RecordingSink expected;
    const CancelToken cancel;
    WalkFtpClientFolder(one, expected, WalkOptions{}, cancel, "", Today, [] {});
    one.Disconnect();

    asked = 0;
    const std::size_t before = server.Commands().size();
    const Listed listed = InParallel(model, 4, nullptr);
    EXPECT_EQ(listed.error, "");
    EXPECT_EQ(listed.paths, expected.Paths());
    EXPECT_EQ(listed.dates, expected.DateTexts());
    EXPECT_EQ(listed.facts, expected.Facts());
    // Four connections are secured but the callback runs once, so the answer given for the first
    // must be carried over to the others.
    EXPECT_EQ(asked, 1);
    const std::vector<std::string> all = server.Commands();
    const std::vector<std::string> commands(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(CountOf(commands, "AUTH TLS"), 4u);
    EXPECT_EQ(CountOf(commands, "PROT P"), 4u);
    EXPECT_EQ(CountOf(commands, "USER"), 4u);
}

}  // namespace
