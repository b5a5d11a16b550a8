// FTP over TLS against real servers on 127.0.0.1: pyftpdlib's TLS handler with certificates made
// by the tests (a test authority trusted in the prefix's root store, and certificates that must
// not be trusted), and pyftpdlib without TLS for the server that refuses AUTH TLS.
#include <gtest/gtest.h>

#include <algorithm>

#include "ftp/ftp_client_win.h"
#include "support/ftp_server.h"
#include "support/temp_folder.h"
#include "support/tls_test_certificates.h"

namespace {

std::string FingerprintOf(const std::string& certificateCase) {
    return ReadFileBytes(TestCertificatesFolder() / (certificateCase + ".sha256")).value_or("?");
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class FtpOverTls : public testing::Test {
protected:
    void SetUp() override {
        files.Write("racine.txt", "abc");
        files.Write("secret é\\fichier caché.txt", "12345");
    }
    // A client of the server that keeps what it was asked about and what it warned.
    void Prepare(FtpClient& client, const TestFtpServer& server, FtpTls tls, bool passive = true) {
        client.settings = server.Settings(passive);
        client.settings.tls = tls;
        client.timeoutMs = 10000;
        client.trustCertificate = [this](const FtpServerCertificate& certificate) {
            asked.push_back(certificate);
            return trustAnswer;
        };
        client.onPlainFtp = [this](const std::string& warning) { warnings.push_back(warning); };
    }
    TempFolder files;
    std::vector<FtpServerCertificate> asked;
    std::vector<std::string> warnings;
    bool trustAnswer = false;
};

// Under Wine a process reads the root store once, at its first certificate check: the roots it
// trusts then stay for its life. The tests of this program trust the test authority before any
// check; an authority unknown to the system is checked in a process of its own (the batch front
// end's tests).
TEST_F(FtpOverTls, ATrustedServerListsOverTlsInBothModesWithTheCommandsInOrder) {
    TestFtpServer server(WithTls(PyftpdlibServer(files.path()), "localhost"));
    TrustedTestAuthority authority;
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        const std::size_t before = server.Commands().size();
        FtpClient client;
        Prepare(client, server, FtpTls::Require, passive);
        client.Connect();
        EXPECT_TRUE(client.Encryption() == "TLS 1.2" || client.Encryption() == "TLS 1.3") << client.Encryption();
        const StringList root = client.FetchListing();
        ASSERT_EQ(root.size(), 2u);
        EXPECT_TRUE(root[1].ends_with(" secret é") || root[0].ends_with(" secret é")) << root[0];
        client.ChangeFolder("secret é");
        const StringList inside = client.FetchListing();
        ASSERT_EQ(inside.size(), 1u);
        EXPECT_TRUE(inside[0].ends_with(" fichier caché.txt")) << inside[0];
        client.Disconnect();

        std::vector<std::string> commands = server.Commands();
        commands.erase(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(before));
        const std::string data = passive ? "PASV" : "PORT";
        ASSERT_GE(commands.size(), 8u);
        EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 7),
                  (std::vector<std::string>{"AUTH TLS", "USER varnolet", "PASS ******", "PBSZ 0", "PROT P", "SYST", "TYPE A"}));
        EXPECT_TRUE(commands[7].starts_with(data)) << commands[7];
        EXPECT_EQ(commands.back(), "QUIT");
    }
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(warnings.empty());
}

struct UntrustedCase {
    const char* certificateCase;
    const char* why;
    const char* subject;
};

class FtpTlsUntrusted : public FtpOverTls, public testing::WithParamInterface<UntrustedCase> {};

// SChannel under Wine accepts every certificate: these are the program's own checks.
TEST_P(FtpTlsUntrusted, IsShownToTheUserAndNothingIsSentUnlessTrusted) {
    const UntrustedCase& c = GetParam();
    TestFtpServer server(WithTls(PyftpdlibServer(files.path()), c.certificateCase));
    TrustedTestAuthority authority;

    FtpClient refused;
    Prepare(refused, server, FtpTls::Require);
    const std::string message = FtpErrorOf([&] { refused.Connect(); });
    EXPECT_TRUE(Holds(message, c.why)) << message;
    EXPECT_TRUE(Holds(message, FingerprintOf(c.certificateCase))) << message;
    EXPECT_FALSE(refused.IsConnected());
    EXPECT_EQ(server.Commands(), std::vector<std::string>{"AUTH TLS"});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].fingerprint, FingerprintOf(c.certificateCase));
    EXPECT_EQ(asked[0].host, "localhost");
    EXPECT_EQ(asked[0].port, server.port());
    EXPECT_TRUE(Holds(asked[0].facts.problem, c.why)) << asked[0].facts.problem;
    EXPECT_TRUE(Holds(asked[0].facts.subject, c.subject)) << asked[0].facts.subject;
    EXPECT_FALSE(asked[0].facts.validFrom.empty());

    // Trusted by the user, the same certificate carries the listing.
    trustAnswer = true;
    FtpClient trusted;
    Prepare(trusted, server, FtpTls::Require);
    trusted.Connect();
    EXPECT_EQ(trusted.FetchListing().size(), 2u);
    trusted.Disconnect();
    EXPECT_EQ(asked.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Certificates, FtpTlsUntrusted,
                         testing::Values(UntrustedCase{"self-signed", "signé par lui-même", "CN=localhost"},
                                         UntrustedCase{"other-name", "autre nom que « localhost »", "CN=autre.example"},
                                         UntrustedCase{"expired", "expiré", "CN=localhost"}));

TEST_F(FtpOverTls, TheTestAuthorityLeavesTheRootStoreWithTheTest) {
    TestFtpServer server(WithTls(PyftpdlibServer(files.path()), "localhost"));
    {
        TrustedTestAuthority authority;
        EXPECT_TRUE(TrustedTestAuthority::InRootStore());
    }
    EXPECT_FALSE(TrustedTestAuthority::InRootStore());
}

TEST_F(FtpOverTls, AServerWithoutTlsIsRefusedWhenRequiredAndWarnedAboutOtherwise) {
    TestFtpServer server(PyftpdlibServer(files.path()));

    FtpClient required;
    Prepare(required, server, FtpTls::Require);
    const std::string message = FtpErrorOf([&] { required.Connect(); });
    EXPECT_TRUE(Holds(message, "refuse le chiffrement")) << message;
    EXPECT_EQ(server.Commands(), std::vector<std::string>{"AUTH TLS"});
    EXPECT_TRUE(warnings.empty());

    FtpClient offered;
    Prepare(offered, server, FtpTls::Try);
    offered.Connect();
    EXPECT_EQ(offered.Encryption(), "");
    EXPECT_EQ(offered.FetchListing().size(), 2u);
    offered.Disconnect();
    EXPECT_EQ(warnings, std::vector<std::string>{PlainFtpWarning});

    FtpClient plain;
    Prepare(plain, server, FtpTls::Off);
    plain.Connect();
    plain.Disconnect();
    const std::vector<std::string> commands = server.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "AUTH TLS"), 2);
    EXPECT_EQ(commands.back(), "QUIT");
    EXPECT_EQ(commands[commands.size() - 4], "USER varnolet") << "no AUTH TLS before the plain login";
    EXPECT_EQ(warnings.size(), 1u);
}

}  // namespace

namespace {

// Faults that a real server does not produce on request, played by the scripted server over TLS.
struct ScriptedTlsCase {
    const char* scenario;
    const char* outcome;   // a part of the error's message, or "" for a listing of the first line alone
};

class FtpTlsScripted : public testing::TestWithParam<ScriptedTlsCase> {};

TEST_P(FtpTlsScripted, GiveAClearOutcome) {
    const ScriptedTlsCase& c = GetParam();
    // Self-signed: asked about once whatever roots this process trusts.
    TestFtpServer server(WithTls(ScriptedFtpServer(c.scenario), "self-signed"));
    FtpClient client;
    client.settings = server.Settings();
    client.settings.tls = FtpTls::Require;
    client.timeoutMs = 5000;
    int asked = 0;
    client.trustCertificate = [&](const FtpServerCertificate&) { return ++asked > 0; };
    client.Connect();
    EXPECT_EQ(asked, 1);
    if (*c.outcome == '\0') {
        // close_notify ends the data cleanly, without waiting for the connection to close.
        EXPECT_EQ(client.FetchListing(), StringList{"drwxr-xr-x   2 ftp      ftp          4096 Jan 12  2020 dossier"});
        EXPECT_TRUE(client.IsConnected());
        client.Disconnect();
        return;
    }
    const std::string message = FtpErrorOf([&] { client.FetchListing(); });
    EXPECT_TRUE(Holds(message, c.outcome)) << message;
    EXPECT_FALSE(client.IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FtpTlsScripted,
                         testing::Values(ScriptedTlsCase{"tls-other-data-certificate", "n'est pas celui de la connexion de commande"},
                                         ScriptedTlsCase{"tls-renegotiate", "Connexion de données : Le serveur demande une renégociation TLS"},
                                         ScriptedTlsCase{"tls-close-notify", ""}));

TEST(FtpTlsScriptedRefusal, AuthRefusedEndsOrWarnsAsAsked) {
    TestFtpServer server(WithTls(ScriptedFtpServer("auth-refused"), "localhost"));
    for (const FtpTls tls : {FtpTls::Require, FtpTls::Try}) {
        const std::size_t before = server.Commands().size();
        FtpClient client;
        client.settings = server.Settings();
        client.settings.tls = tls;
        std::vector<std::string> warnings;
        client.onPlainFtp = [&](const std::string& warning) { warnings.push_back(warning); };
        const std::string message = FtpErrorOf([&] { client.Connect(); });
        std::vector<std::string> commands = server.Commands();
        commands.erase(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(before));
        if (tls == FtpTls::Require) {
            EXPECT_TRUE(Holds(message, "rien n'a été envoyé en clair")) << message;
            EXPECT_TRUE(Holds(message, "AUTH TLS refusé")) << message;
            EXPECT_EQ(commands, std::vector<std::string>{"AUTH TLS"});
            EXPECT_TRUE(warnings.empty());
        } else {
            EXPECT_EQ(message, "<aucune erreur>");
            EXPECT_EQ(commands, (std::vector<std::string>{"AUTH TLS", "USER varnolet", "PASS ******", "SYST"}));
            EXPECT_EQ(warnings, std::vector<std::string>{PlainFtpWarning});
            client.Disconnect();
        }
    }
}

}  // namespace

namespace {

// A pyftpdlib server with TLS on 127.0.0.2 and four passive ports of its own (from portBase on,
// apart for each test process), so that a relay on 127.0.0.1 (recording_proxy.py) stands between
// it and the client: the client connects to server.Settings(), which names the relay's address.
struct ServerBehindRelay {
    ServerBehindRelay(const std::string& folder, int portBase)
        : firstPassivePort(portBase + static_cast<int>(GetCurrentProcessId() % 2000) * 8),
          passivePorts(std::to_string(firstPassivePort) + "-" + std::to_string(firstPassivePort + 3)),
          server(Setup(folder, passivePorts)) {}

    // A relay of the control port and the passive ports that records every byte into `record`.
    TestFtpServerSetup Relay(const std::string& record, const std::vector<std::string>& options = {}) const {
        std::vector<std::string> arguments{"--ports", std::to_string(server.port()) + "," + passivePorts, "--record",
                                           ftp_server_detail::ServerSidePath(record)};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return {"recording_proxy.py", arguments};
    }

    // A client of the server through the relay, with any certificate trusted.
    void Prepare(FtpClient& client, FtpTls tls) const {
        client.settings = server.Settings();
        client.settings.tls = tls;
        client.timeoutMs = 10000;
        client.trustCertificate = [](const FtpServerCertificate&) { return true; };
    }

    static TestFtpServerSetup Setup(const std::string& folder, const std::string& passivePorts) {
        TestFtpServerSetup setup = WithTls(PyftpdlibServer(folder), "localhost");
        setup.arguments.insert(setup.arguments.end(), {"--address", "127.0.0.2", "--passive-ports", passivePorts});
        return setup;
    }

    const int firstPassivePort;
    const std::string passivePorts;
    TestFtpServer server;
};

// The whole exchange relayed through a recorder: over TLS neither the password nor a name is seen
// on the wire; the same exchange in plain FTP shows them, so the recorder does see everything.
TEST(FtpTlsOnTheWire, NeitherThePasswordNorANameTravelsInClear) {
    TempFolder files, wire;
    files.Write("dossier secret é\\fichier caché.txt", "12345");
    files.Write("racine-confidentielle.txt", "abc");
    const ServerBehindRelay behind(files.path(), 40000);

    for (const FtpTls tls : {FtpTls::Require, FtpTls::Off}) {
        SCOPED_TRACE(tls == FtpTls::Require ? "TLS" : "plain");
        const std::string record = wire / (tls == FtpTls::Require ? "tls.bin" : "plain.bin");
        TestFtpServer relay(behind.Relay(record));
        FtpClient client;
        behind.Prepare(client, tls);
        client.Connect();
        EXPECT_EQ(client.FetchListing().size(), 2u);
        client.ChangeFolder("dossier secret é");
        EXPECT_EQ(client.FetchListing().size(), 1u);
        client.Disconnect();
        relay.Stop();

        const std::string bytes = ReadFileBytes(record).value_or("");
        EXPECT_TRUE(Holds(bytes, "AUTH TLS") == (tls == FtpTls::Require));
        for (const std::string& secret : {std::string(TestFtpPassword), std::string("dossier secret é"),
                                         std::string("fichier caché.txt"), std::string("racine-confidentielle")})
            EXPECT_EQ(Holds(bytes, secret), tls == FtpTls::Off) << secret;
    }
}

}  // namespace

namespace {

// A server that accepts AUTH TLS and then never answers the handshake: the client's time-out
// ends it, and the window's pump runs all along.
TEST(FtpTlsScriptedSilence, TheHandshakeHasTheTimeOutAndThePumpOfEveryWait) {
    TestFtpServer server(WithTls(ScriptedFtpServer("tls-silent-handshake"), "localhost"));
    FtpClient client;
    client.settings = server.Settings();
    client.settings.tls = FtpTls::Try;
    client.timeoutMs = 1500;
    int pumped = 0;
    client.pump = [&] { ++pumped; };
    const std::string message = FtpErrorOf([&] { client.Connect(); });
    EXPECT_EQ(message, "Le serveur ne répond plus pendant la négociation TLS (délai dépassé).");
    EXPECT_FALSE(client.IsConnected());
    EXPECT_GT(pumped, 20);   // every 15 ms of the 1.5 s wait
    EXPECT_EQ(server.Commands(), std::vector<std::string>{"AUTH TLS"});
}

}  // namespace

namespace {

// The server's bytes reach the client in pieces of 1 to 64 bytes through a relay: TLS records cut
// inside their header, a record's end in the piece where the next one starts, the first records of
// the data along with the end of the handshake, on the control connection and on every data
// connection. The listings are those of a relay that passes the bytes as they come, close_notify is
// recognised, and a close_notify dropped on the way is caught as before.
TEST(FtpTlsThroughATrickle, RecordsCutAnywhereGiveTheExactListingsAndCloseNotifyStaysRecognised) {
    TempFolder files, wire;
    for (int i = 0; i < 30; ++i) files.Write("fichier " + std::to_string(i) + " é.txt", std::string(static_cast<std::size_t>(i), 'x'));
    files.Write("dossier caché\\dedans.txt", "y");
    const ServerBehindRelay behind(files.path(), 44000);

    const auto listings = [&](const std::vector<std::string>& relayOptions) {
        TestFtpServer relay(behind.Relay(wire / "relay.bin", relayOptions));
        FtpClient client;
        behind.Prepare(client, FtpTls::Require);
        client.Connect();
        StringList lines = client.FetchListing();
        client.ChangeFolder("dossier caché");
        const StringList inside = client.FetchListing();
        lines.insert(lines.end(), inside.begin(), inside.end());
        EXPECT_TRUE(client.IsConnected());
        client.Disconnect();
        return lines;
    };
    const StringList whole = listings({});
    ASSERT_EQ(whole.size(), 32u);
    EXPECT_EQ(listings({"--trickle"}), whole);

    TestFtpServer relay(behind.Relay(wire / "cut.bin", {"--trickle", "--cut-tls-data"}));
    FtpClient client;
    behind.Prepare(client, FtpTls::Require);
    client.Connect();
    EXPECT_THROW(client.FetchListing(), FtpListingCutError);
    EXPECT_FALSE(client.IsConnected());
}

}  // namespace
