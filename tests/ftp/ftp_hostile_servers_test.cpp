// The client against servers, and a relay in the middle, that try to bend it: a TLS listing cut
// short, a server that spoke TLS and refuses it now, waits that would never end, bytes that are no
// TLS after AUTH TLS, a server that speaks only TLS 1.1. All on 127.0.0.1, with the client's
// time-outs shortened.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "ftp/ftp_client_win.h"
#include "support/ftp_server.h"
#include "support/temp_folder.h"
#include "support/tls_test_certificates.h"

namespace {

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Under Wine a process reads the root store once, at its first certificate check, and the other
// tests of this program need the test authority there: each test here that checks a certificate
// trusts it first (see ftp_tls_test.cpp).

// A client of the server over TLS (any certificate trusted) with short bounds: 1.5 s for a reply
// or for data, 4 s of preliminary replies, at least 1 KiB in each 3 s of a listing.
void Prepare(FtpClient& client, const TestFtpServer& server, FtpTls tls = FtpTls::Require) {
    client.settings = server.Settings();
    client.settings.tls = tls;
    client.timeoutMs = 1500;
    client.preliminaryLimitMs = 4000;
    client.slowDataWindowMs = 3000;
    client.trustCertificate = [](const FtpServerCertificate&) { return true; };
}

// The scripted server ends its data connection after the first line with a TCP close alone; its
// 226 says the transfer went well.
TEST(FtpHostileServers, ATlsListingWithoutCloseNotifyIsRefused) {
    TestFtpServer server(WithTls(ScriptedFtpServer("tls-cut"), "self-signed"));
    TrustedTestAuthority authority;
    FtpClient client;
    Prepare(client, server);
    client.Connect();
    try {
        client.FetchListing();
        FAIL() << "the listing was taken";
    } catch (const FtpListingCutError& e) {
        EXPECT_STREQ(e.what(), "La liste du dossier a été coupée avant la fin de la connexion chiffrée.");
    }
}

// An honest pyftpdlib server behind a relay that passes every record of the data but its
// close_notify, and closes there: the whole listing came, and it is refused all the same.
TEST(FtpHostileServers, ARelayThatDropsTheCloseNotifyOfAnHonestServerIsCaught) {
    TempFolder files, wire;
    for (int i = 0; i < 200; ++i) files.Write("fichier-" + std::to_string(i) + ".txt", "x");
    const int firstPassivePort = 42000 + static_cast<int>(GetCurrentProcessId() % 2000) * 8;
    const std::string passivePorts = std::to_string(firstPassivePort) + "-" + std::to_string(firstPassivePort + 3);
    TestFtpServerSetup setup = WithTls(PyftpdlibServer(files.path()), "localhost");
    setup.arguments.insert(setup.arguments.end(), {"--address", "127.0.0.2", "--passive-ports", passivePorts});
    TestFtpServer server(setup);
    TrustedTestAuthority authority;
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "relayed whole");
        std::vector<std::string> arguments{"--ports", std::to_string(server.port()) + "," + passivePorts, "--record",
                                           ftp_server_detail::ServerSidePath(wire / "relay.bin")};
        if (cut) arguments.push_back("--cut-tls-data");
        TestFtpServer relay({"recording_proxy.py", arguments});
        FtpClient client;
        Prepare(client, server);
        client.timeoutMs = 10000;
        client.Connect();
        if (!cut) {
            EXPECT_EQ(client.FetchListing().size(), 200u);
        } else {
            EXPECT_THROW(client.FetchListing(), FtpListingCutError);
            EXPECT_FALSE(client.IsConnected());
        }
        client.Disconnect();
    }
}

// The first session completes TLS; every later one answers AUTH TLS with 500, as a relay that
// strips TLS would. A client that knows the server spoke TLS sends nothing more.
TEST(FtpHostileServers, AServerThatSpokeTlsAndRefusesItNowGetsNothingInClear) {
    TestFtpServer server(WithTls(ScriptedFtpServer("tls-once"), "self-signed"));
    TrustedTestAuthority authority;
    FtpClient first;
    Prepare(first, server, FtpTls::Try);
    int established = 0;
    first.onTlsEstablished = [&] { ++established; };
    first.Connect();
    EXPECT_EQ(established, 1);
    first.Disconnect();

    const std::size_t before = server.Commands().size();
    for (const FtpTls tls : {FtpTls::Try, FtpTls::Require}) {
        FtpClient later;
        Prepare(later, server, tls);
        later.settings.tlsSpokenBefore = true;
        try {
            later.Connect();
            FAIL() << "connected in clear";
        } catch (const FtpDowngradeError& e) {
            const std::string message = e.what();
            EXPECT_TRUE(message.starts_with("Le serveur localhost port " + std::to_string(server.port()) +
                                            " a déjà accepté le chiffrement et le refuse maintenant\u00A0: ")) << message;
            EXPECT_TRUE(Holds(message, "Réponse du serveur\u00A0: Commande inconnue.")) << message;
        }
        EXPECT_FALSE(later.IsConnected());
    }
    std::vector<std::string> commands = server.Commands();
    commands.erase(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(commands, (std::vector<std::string>{"AUTH TLS", "AUTH TLS"}));

    // On purpose, without TLS (--sans-tls), the server is reached in clear.
    FtpClient plain;
    Prepare(plain, server, FtpTls::Off);
    plain.settings.tlsSpokenBefore = true;
    plain.Connect();
    EXPECT_EQ(plain.Encryption(), "");
    plain.Disconnect();
}

struct EndlessWait {
    const char* scenario;
    bool tls;
    bool atConnect;
    const char* message;
    DWORD atLeastMs, atMostMs;
};

class FtpEndlessWaits : public testing::TestWithParam<EndlessWait> {};

// Each wait ends within its bound, with a message that says which wait it was.
TEST_P(FtpEndlessWaits, EndWithinTheirBound) {
    const EndlessWait& c = GetParam();
    TestFtpServer server(c.tls ? WithTls(ScriptedFtpServer(c.scenario), "self-signed") : ScriptedFtpServer(c.scenario));
    TrustedTestAuthority authority;
    FtpClient client;
    Prepare(client, server, c.tls ? FtpTls::Require : FtpTls::Off);
    if (!c.atConnect) client.Connect();
    const DWORD start = GetTickCount();
    const std::string message = FtpErrorOf([&] { c.atConnect ? client.Connect() : void(client.FetchListing()); });
    const DWORD took = GetTickCount() - start;
    EXPECT_EQ(message, c.message);
    EXPECT_GE(took, c.atLeastMs);
    EXPECT_LE(took, c.atMostMs);
    EXPECT_FALSE(client.IsConnected());
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, FtpEndlessWaits,
    testing::Values(
        // A 120 every second: each gives 1.5 s more, never beyond 4 s in all.
        EndlessWait{"endless-greeting", false, true,
                    "Le serveur fait attendre son message d'accueil depuis plus de 4 s (réponses d'attente 1xx) : la "
                    "connexion est abandonnée.",
                    3500, 6000},
        // A 150 every second and no data: replies give no time, the data's 1.5 s runs out.
        EndlessWait{"endless-150", false, false, "Le serveur n'envoie plus rien sur la connexion de données (délai dépassé).",
                    1200, 3500},
        // A line every second: never 1.5 s without a byte, but far less than 1 KiB in 3 s.
        EndlessWait{"trickle", false, false,
                    "La connexion de données apporte moins de 1024 octets en 3 s : la liste est abandonnée.", 2800, 5500},
        EndlessWait{"trickle", true, false,
                    "La connexion de données apporte moins de 1024 octets en 3 s : la liste est abandonnée.", 2800, 5500},
        // An HTTP reply after 234: no waiting for the time-out.
        EndlessWait{"not-tls", true, true, "Le serveur ne répond pas en TLS après AUTH TLS.", 0, 1000}),
    [](const auto& info) {
        std::string name;
        for (const char c : std::string(info.param.scenario)) name += c == '-' ? '_' : c;
        return name + (info.param.tls ? "_tls" : "");
    });

// A server that speaks nothing newer than TLS 1.1: the message says so in words, the code after.
TEST(FtpHostileServers, ATls11ServerIsRefusedInWords) {
    TestFtpServer server(WithTls(ScriptedFtpServer("tls-1.1"), "self-signed"));
    TrustedTestAuthority authority;
    FtpClient client;
    Prepare(client, server);
    const std::string message = FtpErrorOf([&] { client.Connect(); });
    EXPECT_TRUE(message.starts_with("La négociation TLS avec le serveur a échoué : ")) << message;
    EXPECT_TRUE(Holds(message, "TLS")) << message;
    EXPECT_TRUE(Holds(message, "(0x8009")) << message;
    EXPECT_FALSE(Holds(message, "erreur système")) << message;
}

}  // namespace
