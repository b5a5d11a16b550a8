// The FTP client against real servers on 127.0.0.1: pyftpdlib for the ordinary dialogue, the
// scripted server for replies and faults that a real server does not produce on request.
#include "ftp/ftp_client_win.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <regex>

#include "support/ftp_server.h"
#include "support/temp_folder.h"
#include "support/tls_test_certificates.h"
#include "win/socket.h"

namespace {

using namespace std::string_literals;

// Checks both what FtpClient gives its caller and what it sends. A test usually starts a
// TestFtpServer from a setup, builds a RecordingClient from the server's settings, connects, then
// lists or changes folder. It compares the returned lines or the error, the status texts and the
// commands that the server recorded. FtpErrorOf and OutcomeOf turn exceptions into values that can
// be compared. The last tests act from the client's pump callback, which runs while an operation
// waits. The two lines below are the listing that several scripted scenarios send, so they must
// match it byte for byte.
const StringList ScriptedUnixListing = {
    "drwxr-xr-x   2 ftp      ftp          4096 Jan 12  2020 dossier",
    "-rw-r--r--   1 ftp      ftp          1234 Mar  5 14:07 fichier.txt",
};

// A client for the server whose status texts are kept.
struct RecordingClient {
    FtpClient client;
    std::vector<std::string> statuses;

    explicit RecordingClient(const FtpSettings& settings, int timeoutMs = 10000) {
        client.settings = settings;
        client.timeoutMs = timeoutMs;
        // The callback holds the address of this object, so a RecordingClient must stay where it
        // was built: a copy's client would still write into the first object's statuses.
        client.onStatus = [this](const std::string& text) { statuses.push_back(text); };
    }
    // Compares whole texts at any position; tests that care about the order compare the full
    // vector instead.
    bool Saw(const std::string& status) const { return std::find(statuses.begin(), statuses.end(), status) != statuses.end(); }
};

bool EndsWith(const std::string& text, const std::string& end) { return text.ends_with(end); }

// The kinds of failure that a caller tells apart.
enum class Failure { None, Plain, ConnectionLost, DataRefused };

// Pairs the kind with the message so that one comparison checks both. The stream operator lets a
// failed expectation print them in readable form.
struct Outcome {
    Failure kind;
    std::string message;
    bool operator==(const Outcome&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
        // Indexed by the value of Failure, so the names must keep the order of its enumerators,
        // and a new kind needs an entry here.
        static const char* const kinds[] = {"none", "FtpError", "FtpConnectionLost", "FtpDataConnectionRefused"};
        return out << kinds[static_cast<int>(outcome.kind)] << " \"" << outcome.message << "\"";
    }
};

// What `operation` threw: the kind of FtpError and its message.
template <class Operation>
Outcome OutcomeOf(Operation operation) {
    // Handlers are tried in order, so the two particular kinds must stand before FtpError, which
    // would otherwise take them and report Plain. An exception of another type passes through and
    // fails the test.
    try {
        operation();
    } catch (const FtpConnectionLost& e) {
        return {Failure::ConnectionLost, e.what()};
    } catch (const FtpDataConnectionRefused& e) {
        return {Failure::DataRefused, e.what()};
    } catch (const FtpError& e) {
        return {Failure::Plain, e.what()};
    }
    return {Failure::None, ""};
}

// The names that a listing of the scripted server's unix lines holds, in its order.
std::vector<std::string> NamesOf(const StringList& lines) {
    std::vector<std::string> names;
    // Takes what follows the last space, so it suits names without spaces only: "dossier avec
    // espaces" would give "espaces". A line with no space is kept whole, because npos + 1 wraps to
    // 0.
    for (const auto& line : lines) names.push_back(line.substr(line.rfind(' ') + 1));
    return names;
}

// Gives the first match, or null when there is none. The pointer goes into the caller's list,
// which must outlive it, so a temporary listing cannot be passed.
const std::string* LineEndingWith(const StringList& lines, const std::string& end) {
    for (const auto& line : lines)
        if (EndsWith(line, end)) return &line;
    return nullptr;
}

// A file of 5 GiB that takes no room: the size is set, nothing is written.
void MakeSparseFile(const std::string& path, LONGLONG size) {
    const UniqueHandle file(CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // In a helper this assertion leaves the helper only; SetUp goes on, and the test is still
    // marked as failed.
    ASSERT_TRUE(file.Valid());
    DWORD returned = 0;
    // Comes before the size is set: NTFS reserves the clusters of an ordinary file when its end
    // moves, but none for the unwritten part of a sparse one.
    DeviceIoControl(file.Get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    // SetEndOfFile makes the current file pointer the length, so the pointer is first moved to the
    // wanted size. The 64-bit call is needed for sizes beyond 4 GiB.
    EXPECT_TRUE(SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get()));
}

// Each test serves its own new folder of three entries, whose names hold spaces and accents. The
// listing tests count on exactly three lines at the root, so a file added here changes their
// expected counts.
class FtpClientPyftpdlib : public testing::Test {
protected:
    void SetUp() override {
        files.Write("racine.txt", "abc");
        files.Write("dossier avec espaces é\\fichier à lire.txt", "12345");
        // 5 shifted by 30 is 5368709120, above the 4294967296 values that 32 bits hold, so a size
        // cut to 32 bits would show in the listings. The LL suffix keeps the shift itself from
        // overflowing an int.
        MakeSparseFile(files / "gros.bin", 5LL << 30);
    }
    TempFolder files;
};

TEST_F(FtpClientPyftpdlib, LogsInNamesTheSystemAndQuits) {
    TestFtpServer server(PyftpdlibServer(files.path()));
    RecordingClient session(server.Settings());
    session.client.Connect();
    EXPECT_TRUE(session.client.IsConnected());
    EXPECT_EQ(session.client.SystemDescription(), "UNIX Type: L8");
    session.client.Disconnect();
    EXPECT_FALSE(session.client.IsConnected());
    session.client.Disconnect();   // already closed: nothing happens

    const std::string port = std::to_string(server.port());
    // The whole vector is compared, so the second Disconnect is shown to add no status. The lookup
    // is announced even though the host is already a numeric address.
    EXPECT_EQ(session.statuses, (std::vector<std::string>{"Recherche de l'hôte « 127.0.0.1 »…", "Connexion à 127.0.0.1 port " + port + "…",
                                                          "Connecté.", "Identifié.", "Déconnexion…", "Déconnecté."}));
    // SYST belongs to Connect, and there is one QUIT for two calls of Disconnect. The server's
    // record masks the password, which is why stars are expected.
    EXPECT_EQ(server.Commands(), (std::vector<std::string>{"USER varnolet", "PASS ******", "SYST", "QUIT"}));
}

TEST_F(FtpClientPyftpdlib, RefusedLoginGivesTheServersTextAndLeavesNoConnection) {
    TestFtpServer server(PyftpdlibServer(files.path()));
    FtpSettings settings = server.Settings();
    settings.password = "mauvais-mot-de-passe-secret";
    RecordingClient session(settings);
    const std::string message = FtpErrorOf([&] { session.client.Connect(); });
    // The message is the server's own text with the reply code taken off.
    EXPECT_EQ(message, "Authentication failed.");
    EXPECT_FALSE(session.client.IsConnected());
    // Neither the password nor the command that carries it may reach the status texts, which a
    // window may put in its log.
    for (const auto& status : session.statuses) {
        EXPECT_EQ(status.find(settings.password), std::string::npos) << status;
        EXPECT_NE(status.substr(0, 4), "PASS") << status;
    }
}

TEST_F(FtpClientPyftpdlib, ListsAndChangesFolderInPassiveAndActiveMode) {
    TestFtpServer server(PyftpdlibServer(files.path()));
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        // Both modes use one server, whose record keeps growing; this count marks where the
        // commands of the current pass begin.
        const std::size_t commandsBefore = server.Commands().size();
        RecordingClient session(server.Settings(passive));
        session.client.Connect();

        const StringList root = session.client.FetchListing();
        ASSERT_EQ(root.size(), 3u);
        EXPECT_TRUE(root[0].starts_with("drwx")) << root[0];
        EXPECT_TRUE(EndsWith(root[0], " dossier avec espaces é")) << root[0];
        const std::string* big = LineEndingWith(root, " gros.bin");
        ASSERT_TRUE(big);
        // The spaces on both sides make the match cover the whole number, so a size with digits
        // missing or added is not accepted.
        EXPECT_NE(big->find(" 5368709120 "), std::string::npos) << *big;
        const std::string* small = LineEndingWith(root, " racine.txt");
        ASSERT_TRUE(small);
        // The run of spaces before the 3 is the padding of the size column; without it, a digit of
        // the date could match.
        EXPECT_NE(small->find("        3 "), std::string::npos) << *small;

        session.client.ChangeFolder("dossier avec espaces é");
        const StringList inside = session.client.FetchListing();
        ASSERT_EQ(inside.size(), 1u);
        EXPECT_TRUE(EndsWith(inside[0], " fichier à lire.txt")) << inside[0];
        EXPECT_NE(inside[0].find("        5 "), std::string::npos) << inside[0];
        session.client.ChangeFolder("..");
        // Equality with the first listing proves both that \"..\" came back to the root and that a
        // second transfer on the same connection reads the same lines.
        EXPECT_EQ(session.client.FetchListing(), root);
        EXPECT_TRUE(session.Saw("Début du transfert."));
        EXPECT_TRUE(session.Saw("Transfert terminé."));
        session.client.Disconnect();

        std::vector<std::string> commands = server.Commands();
        commands.erase(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(commandsBefore));
        // PORT carries the address and then the port as two numbers, which change from run to run,
        // so only the fixed start can be compared.
        const std::string dataCommand = passive ? "PASV" : "PORT 127,0,0,1,";
        const std::vector<std::string> expected = {"USER varnolet", "PASS ******", "SYST",
                                                   "TYPE A", dataCommand, "LIST",
                                                   "CWD dossier avec espaces é",
                                                   dataCommand, "LIST",   // the type holds
                                                   "CWD ..",
                                                   dataCommand, "LIST",
                                                   "QUIT"};
        // Stops the test before the loop below indexes past the end of a shorter record; the loop
        // itself would not notice extra commands.
        ASSERT_EQ(commands.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(commands[i].starts_with(expected[i])) << commands[i];
    }
}

TEST_F(FtpClientPyftpdlib, ListsOverIpv6WithTheExtendedDataCommands) {
    TestFtpServer server(OnIpv6Loopback(PyftpdlibServer(files.path())));
    for (const bool passive : {true, false}) {
        RecordingClient session(server.Settings(passive));
        session.client.Connect();
        EXPECT_EQ(session.client.FetchListing().size(), 3u);
        EXPECT_TRUE(session.Saw("Connexion à ::1 port " + std::to_string(server.port()) + "…"));
        // The address is given in its plain form, without brackets or port, so it can serve as the
        // address of a later client.
        EXPECT_EQ(session.client.ConnectedAddress(), "::1");
    }
    std::vector<std::string> dataCommands;
    // PASV and PORT can carry only IPv4 addresses, hence the extended commands here. "EPRT
    // |2|::1|" is exactly 12 characters, so the cut removes the varying port and leaves the
    // shorter EPSV whole.
    for (const auto& command : server.Commands())
        if (command.starts_with("EPSV") || command.starts_with("EPRT")) dataCommands.push_back(command.substr(0, 12));
    EXPECT_EQ(dataCommands, (std::vector<std::string>{"EPSV", "EPRT |2|::1|"}));
}

TEST_F(FtpClientPyftpdlib, RefusedFolderChangeGivesTheServersTextAndKeepsTheConnection) {
    TestFtpServer server(PyftpdlibServer(files.path()));
    RecordingClient session(server.Settings());
    session.client.Connect();
    EXPECT_EQ(FtpErrorOf([&] { session.client.ChangeFolder("absent"); }), "No such file or directory.");
    EXPECT_TRUE(session.client.IsConnected());
    // A listing after the refusal shows that the refusal was read to its end: a leftover reply
    // would be taken as the answer to the next command.
    EXPECT_EQ(session.client.FetchListing().size(), 3u);
}

TEST_F(FtpClientPyftpdlib, DosLayoutServers) {
    // The patterns must match whole lines, padding included: {20} counts the spaces between the
    // time and the one-digit size. The two layouts differ in the AM or PM mark after the time.
    const struct {
        FtpLayout layout;
        const char* folderLine;
        const char* fileLine;
    } cases[] = {
        {FtpLayout::Dos, R"(\d\d-\d\d-\d\d  \d\d:\d\d[AP]M       <DIR>          dossier avec espaces é)",
         R"(\d\d-\d\d-\d\d  \d\d:\d\d[AP]M {20}3 racine\.txt)"},
        {FtpLayout::Dos24, R"(\d\d-\d\d-\d\d  \d\d:\d\d       <DIR>          dossier avec espaces é)",
         R"(\d\d-\d\d-\d\d  \d\d:\d\d {20}3 racine\.txt)"},
    };
    for (const auto& c : cases) {
        TestFtpServer server(PyftpdlibServer(files.path(), c.layout));
        RecordingClient session(server.Settings());
        session.client.Connect();
        EXPECT_EQ(session.client.SystemDescription(), "Windows_NT");
        const StringList lines = session.client.FetchListing();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(c.folderLine))) << lines[0];
        EXPECT_TRUE(std::regex_match(lines[2], std::regex(c.fileLine))) << lines[2];
        // Found by position, as the server gives the entries in name order: the folder, gros.bin,
        // then racine.txt.
        EXPECT_NE(lines[1].find(" 5368709120 gros.bin"), std::string::npos) << lines[1];
    }
}

TEST(FtpClient, ClientFailuresHaveTheirOwnText) {
    int freePort = 0;
    {
        // Runs only to obtain a port number. The server ends with this block, so the port is known
        // to have just become free and a connection to it is refused.
        TestFtpServer gone(ScriptedFtpServer("replies"));
        freePort = gone.port();
    }
    RecordingClient refused({"127.0.0.1", freePort, "u", "p", true});
    EXPECT_EQ(FtpErrorOf([&] { refused.client.Connect(); }), "Connexion refusée par 127.0.0.1 port " + std::to_string(freePort) + ".");
    EXPECT_FALSE(refused.client.IsConnected());

    // The top-level name "invalid" is reserved and never resolves, so the lookup fails on any
    // network.
    RecordingClient unknownHost({"hote-inexistant.invalid", 21, "u", "p", true});
    EXPECT_EQ(FtpErrorOf([&] { unknownHost.client.Connect(); }), "Hôte introuvable : hote-inexistant.invalid");

    // 70000 cut to 16 bits would be 4464, a valid port, so the range must be checked on the full
    // number.
    RecordingClient badPort({"127.0.0.1", 70000, "u", "p", true});
    EXPECT_EQ(FtpErrorOf([&] { badPort.client.Connect(); }), "Port incorrect : 70000 (il doit aller de 1 à 65535).");

    RecordingClient notConnected({"127.0.0.1", 21, "u", "p", true});
    EXPECT_EQ(FtpErrorOf([&] { notConnected.client.ChangeFolder("x"); }), "Le client n'est pas connecté au serveur FTP.");
    EXPECT_EQ(FtpErrorOf([&] { notConnected.client.FetchListing(); }), "Le client n'est pas connecté au serveur FTP.");

    // Sent as it is, this password would end the PASS line early and the server would read "DELE
    // x" as a command of its own.
    RecordingClient badPassword({"127.0.0.1", 21, "u", "secret\r\nDELE x", true});
    const std::string message = FtpErrorOf([&] { badPassword.client.Connect(); });
    EXPECT_EQ(message, "Le mot de passe contient un saut de ligne ou un caractère nul : il ne peut pas être envoyé au serveur.");
    // No status at all means that the text is checked before the host is looked up or connected
    // to.
    EXPECT_TRUE(badPassword.statuses.empty());
}

TEST(FtpClientScripted, MultiLineAndPreliminaryRepliesAreRead) {
    TestFtpServer server(ScriptedFtpServer("replies"));
    RecordingClient session(server.Settings());
    session.client.Connect();
    EXPECT_EQ(session.client.SystemDescription(), "UNIX Type: L8");
    // Lines end at CR LF, LF or CR; a blank line inside stays, the final line end adds none.
    EXPECT_EQ(session.client.FetchListing(), (StringList{"un", "deux", "", "trois", "quatre"}));
    // The exact list shows that the replies stayed in step: a multi-line reply taken for several
    // would leave answers over for the commands that follow.
    EXPECT_EQ(server.Commands(),
              (std::vector<std::string>{"USER varnolet", "PASS ******", "SYST", "TYPE A", "PASV", "LIST"}));
}

// One row of the fault table: the scripted scenario, the operation during which the fault shows,
// what the caller must get, and whether the control connection survives it.
struct FaultCase {
    const char* scenario;
    enum { AtConnect, AtListing } step;
    Outcome outcome;   // Failure::None for a listing of ScriptedUnixListing
    bool connectedAfter;
};

class FtpClientFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(FtpClientFaults, GiveAClearOutcome) {
    const FaultCase& c = GetParam();
    TestFtpServer server(ScriptedFtpServer(c.scenario));
    // Short, because the silent scenarios end only by this time-out; the other scenarios are
    // answered well within it.
    RecordingClient session(server.Settings(), 1500);
    if (c.step == FaultCase::AtConnect) {
        EXPECT_EQ(OutcomeOf([&] { session.client.Connect(); }), c.outcome);
    } else {
        // Outside OutcomeOf on purpose: in a listing case the login must succeed, and a throw here
        // fails the test.
        session.client.Connect();
        if (c.outcome.kind == Failure::None) {
            EXPECT_EQ(session.client.FetchListing(), ScriptedUnixListing);
            EXPECT_TRUE(session.Saw("Transfert terminé."));
        } else {
            EXPECT_EQ(OutcomeOf([&] { session.client.FetchListing(); }), c.outcome);
            // An error must also close the transfer in the status texts, so that a log does not
            // end on a transfer that seems to be still running.
            EXPECT_TRUE(session.Saw("Transfert interrompu."));
        }
    }
    EXPECT_EQ(session.client.IsConnected(), c.connectedAfter);
}

// The first three scenarios must still give the complete listing. A failure that the server
// reports in a reply leaves the connection open for the next command; a time-out or a hang-up
// closes it.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, FtpClientFaults,
    testing::Values(
        FaultCase{"no-preliminary", FaultCase::AtListing, {Failure::None, ""}, true},
        FaultCase{"early-226", FaultCase::AtListing, {Failure::None, ""}, true},
        FaultCase{"pasv-elsewhere", FaultCase::AtListing, {Failure::None, ""}, true},
        FaultCase{"refused-data", FaultCase::AtListing, {Failure::DataRefused, "Impossible d'ouvrir la connexion de données."}, true},
        FaultCase{"aborted", FaultCase::AtListing, {Failure::Plain, "Connexion fermée ; transfert interrompu."}, true},
        // Wine reports a reset data connection as a clean end (Windows as WSAECONNRESET), so the
        // server's 426 is what tells the client here.
        FaultCase{"reset", FaultCase::AtListing, {Failure::Plain, "Connexion réinitialisée ; transfert interrompu."}, true},
        // A time-out closes the connection, which the server did not lose.
        FaultCase{"silent-data", FaultCase::AtListing,
                  {Failure::Plain, "Le serveur n'envoie plus rien sur la connexion de données (délai dépassé)."}, false},
        FaultCase{"silent-greeting", FaultCase::AtConnect,
                  {Failure::Plain, "Le serveur n'envoie pas son message d'accueil (délai dépassé)."}, false},
        FaultCase{"hangup", FaultCase::AtConnect, {Failure::ConnectionLost, "La connexion a été fermée par le serveur."}, false}),
    [](const auto& info) {
        std::string name;
        // GoogleTest accepts only letters, digits and underscores in the name of a parameterised
        // test, so "silent-data" becomes "silent_data".
        for (const char c : std::string(info.param.scenario)) name += c == '-' ? '_' : c;
        return name;
    });

TEST(FtpClientScripted, UnknownSystemWhenSystRefused) {
    TestFtpServer server(ScriptedFtpServer("no-preliminary"));
    RecordingClient session(server.Settings());
    session.client.Connect();
    // A refused SYST does not fail the login: Connect returns normally and the description takes
    // this fixed text.
    EXPECT_EQ(session.client.SystemDescription(), "Unknown");
}

TEST(FtpClientScripted, ServerClosingWithA421) {
    TestFtpServer server(ScriptedFtpServer("closing"));
    RecordingClient session(server.Settings());
    session.client.Connect();
    // The server's closing text is kept as the message, but the kind is ConnectionLost, so a
    // caller can tell it from an ordinary refusal after which the connection still works.
    EXPECT_EQ(OutcomeOf([&] { session.client.ChangeFolder("dossier"); }),
              (Outcome{Failure::ConnectionLost, "Service indisponible, fermeture de la connexion."}));
    EXPECT_FALSE(session.client.IsConnected());
}

// The end of the connection comes with the reply: the next operation learns of it, well before
// its time-out.
TEST(FtpClientScripted, ServerLeavingRightAfterAReply) {
    TestFtpServer server(ScriptedFtpServer("gone"));
    RecordingClient session(server.Settings(), 10000);
    session.client.Connect();
    // This reply is complete, so the change counts as done and must not throw; the loss is
    // reported by the operation after it.
    session.client.ChangeFolder("dossier");
    EXPECT_EQ(OutcomeOf([&] { session.client.FetchListing(); }),
              (Outcome{Failure::ConnectionLost, "La connexion a été fermée par le serveur."}));
    EXPECT_FALSE(session.client.IsConnected());
}

// A server that limits its data connections says 425, to the listing or to the data command, or
// names a port that refuses or does not answer: the control connection goes on, and the next
// command is answered.
TEST(FtpClientScripted, ARefusedDataConnectionLeavesTheControlConnectionWorking) {
    const struct {
        const char* scenario;
        bool passive;
        std::string message;   // its start
        // The last case ends only when this time has passed, hence its shorter value; in the
        // others the refusal itself ends the attempt.
        int timeoutMs;
    } cases[] = {
        {"refused-data", true, "Impossible d'ouvrir la connexion de données.", 5000},   // 425 to LIST
        {"refused-data", false, "Impossible d'ouvrir la connexion de données.", 5000},
        {"refused-pasv", true, "Trop de connexions de données.", 5000},                  // 425 to PASV
        {"closed-pasv-port", true, "Connexion de données refusée par 127.0.0.1 port ", 5000},
        {"full-pasv-port", true, "Le serveur ne répond plus (délai dépassé).", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + (c.passive ? " passive" : " active"));
        TestFtpServer server(ScriptedFtpServer(c.scenario));
        RecordingClient session(server.Settings(c.passive), c.timeoutMs);
        session.client.Connect();
        for (const bool byPath : {false, true}) {   // PASV, or EPSV first
            // Both branches are cast to void because only the failure matters here. Going through
            // both calls checks that each of them reports a refused data connection as
            // DataRefused.
            const Outcome outcome =
                OutcomeOf([&] { byPath ? void(session.client.FetchListingAt("dossier")) : void(session.client.FetchListing()); });
            EXPECT_EQ(outcome.kind, Failure::DataRefused) << outcome;
            EXPECT_TRUE(outcome.message.starts_with(c.message)) << outcome;
            EXPECT_TRUE(session.client.IsConnected());
            // Not wrapped, so a throw fails the test: this proves that the next command gets its
            // own answer and no late reply to the listing. The second round starts on the same
            // connection.
            session.client.ChangeFolder("dossier");
        }
    }
}

// The first connection tells the address it reached; a client given that address reaches the same
// server without looking the host name up (which here could not be found).
TEST(FtpClientScripted, TheAddressReachedServesTheNextConnectionsWithoutALookup) {
    TestFtpServer server(ScriptedFtpServer("replies"));
    RecordingClient first(server.Settings());
    first.client.Connect();
    EXPECT_EQ(first.client.ConnectedAddress(), "127.0.0.1");

    FtpSettings elsewhere = server.Settings();
    elsewhere.host = "hote-inexistant.invalid";
    RecordingClient next(elsewhere);
    // Must be set before Connect, which then goes straight to this address and leaves the unknown
    // host name unused.
    next.client.address = first.client.ConnectedAddress();
    next.client.Connect();
    EXPECT_TRUE(next.client.IsConnected());
    // The "Recherche de l'hôte" status that begins an ordinary connection is missing, which shows
    // that no lookup was made.
    EXPECT_EQ(next.statuses,
              (std::vector<std::string>{"Connexion à 127.0.0.1 port " + std::to_string(server.port()) + "…", "Connecté.", "Identifié."}));
    EXPECT_EQ(next.client.ConnectedAddress(), "127.0.0.1");

    first.client.Disconnect();
    EXPECT_EQ(first.client.ConnectedAddress(), "");

    RecordingClient named(server.Settings());
    // Only a numeric address is taken here. A name is refused before the first status, not looked
    // up, so this field cannot bring back the lookup that it is meant to spare.
    named.client.address = "localhost";
    EXPECT_EQ(FtpErrorOf([&] { named.client.Connect(); }), "Adresse du serveur incorrecte : « localhost » n'est pas une adresse IP.");
    EXPECT_TRUE(named.statuses.empty());
}

// TLS asks for the host's name and the certificate must bear it, whatever address the client
// was given.
TEST(FtpClientScripted, AClientGivenAnAddressChecksTheCertificateAgainstTheHostName) {
    TestFtpServer server(WithTls(ScriptedFtpServer("tls-plain"), "localhost"));
    // Must live through both connections: without the trusted authority, the "localhost" case
    // would call trustCertificate as well.
    TrustedTestAuthority authority;
    for (const std::string host : {"localhost", "autre.example"}) {
        SCOPED_TRACE(host);
        FtpClient client;
        client.settings = server.Settings();
        client.settings.host = host;
        client.settings.tls = FtpTls::Require;
        // With the address given, neither host name is looked up, and the two rounds differ only
        // in the name that the certificate must bear.
        client.address = "127.0.0.1";
        client.timeoutMs = 10000;
        std::vector<FtpServerCertificate> asked;
        client.trustCertificate = [&](const FtpServerCertificate& certificate) {
            asked.push_back(certificate);
            // Declines the certificate, so the connection must fail. In the "localhost" round the
            // callback must not be reached at all.
            return false;
        };
        const std::string message = FtpErrorOf([&] { client.Connect(); });
        if (host == "localhost") {
            // This is what FtpErrorOf returns when the operation did not throw.
            EXPECT_EQ(message, "<aucune erreur>");
            EXPECT_TRUE(asked.empty());
            EXPECT_FALSE(client.Encryption().empty());
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].host, host);
            // The wrong name is the only problem found, as the issuing authority is trusted in
            // both rounds. The text names the host that was asked for, not the address reached.
            EXPECT_EQ(asked[0].facts.problem, "il est établi pour un autre nom que « autre.example »");
            EXPECT_FALSE(client.IsConnected());
        }
    }
}

// A server that does not tell its login folder (RFC 1123 does not require PWD) is moved through
// name by name, as the window's walk moves: "CWD .." up to the folder both paths share, "CWD name"
// down. A refused step leaves the connection where it got to, and the next path starts there.
TEST(FtpClientScripted, WithoutPwdFoldersAreReachedNameByName) {
    for (const char* scenario : {"no-pwd", "pwd-without-path"}) {
        SCOPED_TRACE(scenario);
        TestFtpServer server(ScriptedFtpServer(scenario));
        RecordingClient session(server.Settings(), 5000);
        session.client.Connect();
        // Each row starts from the folder where the one before it left the connection, so the rows
        // cannot be reordered without changing the command list below.
        const struct {
            std::string path;
            std::vector<std::string> names;   // of the listing, or the refusal's text alone
        } steps[] = {
            {"", {"a", "racine.txt", "b"}},
            {"a/sous", {"x.txt"}},                  // down
            {"b", {"deux.txt", "deux", "trois"}},   // sideways
            {"b/deux", {"Dossier interdit."}},      // refused below "b"
            {"b/trois", {"z.txt"}},                 // from "b", where the connection stayed
            {"a", {"un.txt", "sous"}},
            {"a", {"un.txt", "sous"}},              // no move at all
            {"", {"a", "racine.txt", "b"}},         // up
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.path);
            std::vector<std::string> names;
            const std::string message = FtpErrorOf([&] { names = NamesOf(session.client.FetchListingAt(step.path)); });
            // Puts a refusal in the same form as a listing, as a vector holding the message alone,
            // so that one expectation serves both kinds of row.
            EXPECT_EQ(message == "<aucune erreur>" ? names : std::vector<std::string>{message}, step.names);
        }
        // A move of the window's kind is followed too.
        session.client.ChangeFolder("b");
        // From "b" only "CWD trois" is needed. Had the client not counted the ChangeFolder above,
        // it would still think it was in the login folder and send "CWD b" again.
        EXPECT_EQ(NamesOf(session.client.FetchListingAt("b/trois")), (std::vector<std::string>{"z.txt"}));
        EXPECT_TRUE(session.client.IsConnected());

        std::vector<std::string> commands = server.Commands();
        // Guards the erase below, which would run past the end of a shorter record.
        ASSERT_GE(commands.size(), 3u);
        commands.erase(commands.begin(), commands.begin() + 3);   // USER, PASS, SYST
        // From a/sous to b nothing is shared, so two steps go up and one goes down. After the
        // refusal of b/deux the connection is still in b, so b/trois takes one step. PWD is asked
        // once and TYPE A sent once, although the listings go on.
        EXPECT_EQ(commands, (std::vector<std::string>{
                                "PWD", "TYPE A", "EPSV", "LIST",                 // ""
                                "CWD a", "CWD sous", "EPSV", "LIST",             // a/sous
                                "CWD ..", "CWD ..", "CWD b", "EPSV", "LIST",     // b
                                "CWD deux",                                      // b/deux
                                "CWD trois", "EPSV", "LIST",                     // b/trois
                                "CWD ..", "CWD ..", "CWD a", "EPSV", "LIST",     // a
                                "EPSV", "LIST",                                  // a
                                "CWD ..", "EPSV", "LIST",                        // ""
                                "CWD b", "CWD trois", "EPSV", "LIST"}));         // b, then b/trois
    }
}

TEST(FtpClientScripted, ActiveModeTakesOnlyTheServersConnection) {
    TestFtpServer server(ScriptedFtpServer("intruder"));
    // False chooses active mode, in which the client listens and the data connection comes in from
    // outside, so the client has to decide whose connection it accepts.
    RecordingClient session(server.Settings(false));
    session.client.Connect();
    EXPECT_EQ(session.client.FetchListing(), ScriptedUnixListing);
}

TEST(FtpClientScripted, NamesWithALineBreakAreNeverSent) {
    TestFtpServer server(ScriptedFtpServer("cr-name"));
    RecordingClient session(server.Settings());
    session.client.Connect();
    StringList expected = ScriptedUnixListing;
    // A lone CR ends a line, so the entry whose name holds one arrives as two lines, the second
    // being just "nom".
    expected.push_back("drwxr-xr-x   2 ftp      ftp          4096 Jan 12  2020 mauvais");
    expected.push_back("nom");
    EXPECT_EQ(session.client.FetchListing(), expected);
    // The s suffix keeps the length of the literal, so the third name holds its NUL and the x
    // after it; as a plain C string it would end at "nul".
    for (const auto& name : {"mauvais\rnom"s, "mauvais\nDELE x"s, "nul\0x"s}) {
        const std::string message = FtpErrorOf([&] { session.client.ChangeFolder(name); });
        EXPECT_TRUE(message.starts_with("Le nom de dossier « ")) << message;
        EXPECT_TRUE(EndsWith(message, " » contient un saut de ligne ou un caractère nul : il ne peut pas être envoyé au serveur."));
    }
    // The break is written as a visible backslash and r, so that the message stays on one line in
    // a log.
    EXPECT_EQ(FtpErrorOf([&] { session.client.ChangeFolder("mauvais\rnom"); }),
              "Le nom de dossier « mauvais\\rnom » contient un saut de ligne ou un caractère nul : il ne peut pas être envoyé au serveur.");
    EXPECT_TRUE(session.client.IsConnected());
    // The names must be refused before anything is written to the connection, so the server has
    // seen no CWD, not even one cut at the break.
    for (const auto& command : server.Commands()) EXPECT_FALSE(command.starts_with("CWD")) << command;
}

TEST(FtpClient, EachNameIsReadFromItsOwnBytes) {
    const FtpClient client;
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"readme.txt", "readme.txt"},
        {"caf\xE9", "café"},                                // Windows-1252
        {"d\xC3\xA9j\xC3\xA0", "déjà"},                   // UTF-8
        {"\x80 \x9C\x85", "€ œ…"},                        // Windows-1252 beyond Latin-1
        {"\xC3\xA9t\xE9", "Ã©té"},                         // not UTF-8 as a whole
        {"\xC3", "Ã"},
    };
    // A name is read as UTF-8 only if all its bytes are valid UTF-8, otherwise entirely as
    // Windows-1252. In C3 A9 74 E9 the first pair is valid but the final E9 is not, so each byte
    // becomes a character of its own: Ã, ©, t, é.
    for (const auto& c : cases) EXPECT_EQ(client.DecodeName(c.bytes), c.text) << c.bytes;
}

// One listing holds UTF-8 and Windows-1252 names: each goes back as its bytes, and a listing read
// after a Windows-1252 one is still read as UTF-8.
TEST(FtpClientScripted, NamesGoBackAsTheirBytesAndEachReplyIsReadOnItsOwn) {
    TestFtpServer server(ScriptedFtpServer("mixed-names"));
    RecordingClient session(server.Settings());
    session.client.Connect();
    const StringList root = session.client.FetchListing();
    ASSERT_EQ(root.size(), 4u);
    // Listing lines keep the server's bytes undecoded. That is what lets a name be sent back
    // unchanged in CWD, whichever encoding it was written in.
    EXPECT_TRUE(EndsWith(root[0], " \xC3\x89t\xC3\xA9")) << root[0];
    EXPECT_TRUE(EndsWith(root[1], " No\xEBl")) << root[1];
    session.client.ChangeFolder("No\xEBl");
    const StringList inside = session.client.FetchListing();
    ASSERT_EQ(inside.size(), 2u);
    EXPECT_TRUE(EndsWith(inside[1], " na\xC3\xAFve.txt")) << inside[1];
    session.client.ChangeFolder("..");
    session.client.ChangeFolder("\xC3\x89t\xC3\xA9");
    // The refusal is written in Windows-1252 after a greeting in UTF-8.
    EXPECT_EQ(FtpErrorOf([&] { session.client.ChangeFolder("absent"); }), "Accès refusé.");
    EXPECT_TRUE(session.client.IsConnected());
    std::vector<std::string> changes;
    for (const auto& command : server.Commands())
        if (command.starts_with("CWD")) changes.push_back(command);
    EXPECT_EQ(changes, (std::vector<std::string>{"CWD No\xEBl", "CWD ..", "CWD \xC3\x89t\xC3\xA9", "CWD absent"}));
}

// The NUL stays in its line (the walk refuses that name): the lines after it are there.
TEST(FtpClientScripted, ANulByteStaysInItsLineAndHidesNoLineAfterIt) {
    TestFtpServer server(ScriptedFtpServer("nul-listing"));
    RecordingClient session(server.Settings());
    session.client.Connect();
    const StringList lines = session.client.FetchListing();
    ASSERT_EQ(lines.size(), 4u);
    // The length is given because the literal holds a NUL: 5 bytes, the NUL, then 10 more with è
    // taking two, which makes 16. Without it the expected text would stop at "avant".
    EXPECT_TRUE(lines[2].ends_with(std::string("avant\0apr\xC3\xA8s.txt", 16))) << lines[2];
    EXPECT_TRUE(lines[3].ends_with(" dernier.txt")) << lines[3];
    EXPECT_TRUE(session.client.IsConnected());
}

// The user name and the password go in the ANSI code page (Windows-1252 here) when they can be
// written in it, in UTF-8 otherwise.
TEST(FtpClient, TheLoginGoesInTheAnsiCodePageWhenItCan) {
    TempFolder files;
    files.Write("a.txt", "a");
    struct Case {
        TestFtpServerSetup setup;
        std::string user, loggedUser;
    };
    // In the first case é and è are the single bytes E9 and E8. Ω has no place in Windows-1252, so
    // the second name goes as the UTF-8 bytes CE A9.
    const Case cases[] = {
        // A server of Windows-1252 names knows the user only by those bytes, the password too.
        {WithCp1252Names(PyftpdlibServer(files.path(), FtpLayout::Unix, "hélène", "mot-de-passe-été")), "hélène",
         "USER h\xE9l\xE8ne"},
        {ScriptedFtpServer("replies"), "Ωmega", "USER \xCE\xA9mega"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        TestFtpServer server(c.setup);
        FtpSettings settings = server.Settings();
        settings.username = c.user;
        RecordingClient session(settings);
        session.client.Connect();
        // The record shows the password masked, so the successful login is what proves that its
        // bytes were the expected ones.
        EXPECT_TRUE(session.client.IsConnected());
        const std::vector<std::string> commands = server.Commands();
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands[0], c.loggedUser);
    }
}

TEST(FtpClientScripted, WindowMessagesRunWhileTheClientWaits) {
    TestFtpServer server(ScriptedFtpServer("silent-greeting"));
    RecordingClient session(server.Settings(), 800);
    int pumps = 0;
    session.client.pump = [&] {
        ++pumps;
        MSG message;
        // Empties the queue completely without dispatching anything. The timer refills it, so
        // messages keep arriving during the whole wait.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    };
    // Messages keep coming faster than the pump's time slice: the time-out still holds.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, nullptr);
    EXPECT_EQ(FtpErrorOf([&] { session.client.Connect(); }), "Le serveur n'envoie pas son message d'accueil (délai dépassé).");
    KillTimer(nullptr, timer);
    // The window lived all through the wait: the pump ran every slice, not once at the end.
    EXPECT_GE(pumps, 10);
}

TEST(FtpClientScripted, DisconnectFromTheWindowEndsTheWaitingOperation) {
    TestFtpServer server(ScriptedFtpServer("silent-data"));
    RecordingClient session(server.Settings(), 5000);
    session.client.Connect();
    int pumps = 0;
    // Set after Connect, so that the count covers only the waits of the listing.
    session.client.pump = [&] {
        // This runs inside the waiting FetchListing. A second operation is refused at once,
        // whereas Disconnect is allowed and shows the client as closed before the outer call has
        // returned.
        if (++pumps == 3) {
            EXPECT_EQ(FtpErrorOf([&] { session.client.ChangeFolder("x"); }), "Une opération FTP est déjà en cours : attendez qu'elle finisse.");
            session.client.Disconnect();
            EXPECT_FALSE(session.client.IsConnected());
        }
    };
    // The outer call notices the closed connection once the pump returns and throws this text,
    // distinct from the one for a time-out or a loss caused by the server.
    EXPECT_EQ(FtpErrorOf([&] { session.client.FetchListing(); }), "L'opération a été interrompue : la connexion est fermée.");
    EXPECT_FALSE(session.client.IsConnected());
}

// A port of 127.0.0.1 whose queue of connections is full: a connection to it waits, as to a
// server far away, its attempts dropped.
struct FullPort {
    Socket listener;   // listening for one connection at a time, never accepting
    // Kept only to hold the connections open, and with them their places in the queue, for as long
    // as the test uses the port.
    std::vector<Socket> queued;
    int port = 0;

    FullPort() {
        StartWinsockOnce();
        int error = 0;
        std::optional<Socket> listening = Socket::Listen(*NumericHostAddress("127.0.0.1", 0), error);
        // A constructor cannot use the ASSERT macros, which return from their function, so the
        // failure is thrown and ends the test.
        if (!listening) throw std::runtime_error("no listening socket: " + std::to_string(error));
        listener = std::move(*listening);
        // Listening on port 0 lets the system choose a free port, so the real number has to be
        // read back from the socket.
        const Address where = AddressOf(listener.Handle(), End::Local);
        port = where.Port();
        // More attempts than the queue should take: the first ones fill it, and those that find it
        // full give up at their short deadline and add nothing.
        for (int i = 0; i < 4; ++i)
            if (std::optional<Socket> socket = ConnectTo(where, FD_READ, Deadline(300), nullptr, error)) queued.push_back(std::move(*socket));
    }
};

// Disconnect from the window ends a connection under way at once, wherever it waits: the host
// name's lookup, the connection.
TEST(FtpClient, DisconnectFromTheWindowEndsAConnectionUnderWay) {
    const FullPort full;
    // The name makes the first wait that of the lookup, while the numeric address goes straight to
    // the connection, which the full queue keeps pending.
    for (const std::string host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        RecordingClient session({host, full.port, "u", "p", true}, 5000);
        int pumps = 0;
        session.client.pump = [&] {
            if (++pumps == 1) session.client.Disconnect();
        };
        EXPECT_EQ(FtpErrorOf([&] { session.client.Connect(); }), "L'opération a été interrompue : la connexion est fermée.");
        // One call shows that Connect ended right after the pump that disconnected it, without a
        // further slice of waiting or the 5 second time-out.
        EXPECT_EQ(pumps, 1);
        EXPECT_FALSE(session.client.IsConnected());
    }
}

}  // namespace
