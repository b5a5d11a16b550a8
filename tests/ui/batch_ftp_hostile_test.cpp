// varnolet-cli against FTP servers that try to bend it: names that cannot be names, a server that
// spoke TLS and refuses it now, "FTP Certificats.txt" with a NUL byte. The batch front end runs
// from a folder of its own (CliFolder), where it keeps that file.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "support/cli_run.h"
#include "support/ftp_server.h"
#include "support/temp_folder.h"
#include "support/tls_test_certificates.h"
#include "win/files.h"

namespace {

struct CliFtp : ::testing::Test {
    void SetUp() override {
        DeleteFileW(SystemPath(TrustFile()).c_str());
    }
    void TearDown() override { DeleteFileW(SystemPath(TrustFile()).c_str()); }
    static inline const CliPassword Password{"secret"};
    static std::string TrustFile() { return CliFolder() / "FTP Certificats.txt"; }
    static std::string Url(const TestFtpServer& server, const std::string& path = "") {
        return "ftp://varnolet@" + server.host() + ":" + std::to_string(server.port()) + "/" + path;
    }
    TempFolder scratch;
};

// Every hostile entry is named on standard error with its folder and line; the rest of the folder
// and of the tree is listed, from the right folders; the run says it is incomplete.
TEST_F(CliFtp, HostileEntriesAreReportedAndTheWalkGoesOn) {
    TestFtpServer server(ScriptedFtpServer("hostile-names"));
    for (const char* command : {"--liste", "--inventaire"}) {
        SCOPED_TRACE(command);
        const CliRun run = RunCli(scratch, {command, Url(server), "--sans-tls"}, Password);
        EXPECT_EQ(run.exitCode, 1u) << run.err;
        const std::string out = TextFromFileBytes(run.out);
        for (const char* listed : {"mauvais", "dans-sous.txt", "dernier.txt"}) EXPECT_TRUE(Contains(out, listed)) << listed << "\n" << out;
        for (const char* absent : {"dans-a.txt", "dans-b.txt", "evil", "nom.txt", "avant"}) EXPECT_FALSE(Contains(out, absent)) << absent;
        for (const char* told : {"« (dossier de connexion) »", " a/b", "..\\..\\Windows\\evil.txt", "Ligne : « nom.txt »",
                                 "avant\\0après.txt", "un fichier ne peut pas s'appeler « .. »"})
            EXPECT_TRUE(Contains(run.err, told)) << told << "\n" << run.err;
    }
    // No hostile name ever goes into a CWD, on any connection: only the login folder and "sous" are
    // entered (the walk reaches folders by their paths, whatever connection logged in last).
    for (const std::string& command : server.Commands()) {
        if (command.starts_with("CWD ")) {
            EXPECT_TRUE(command == "CWD /" || command == "CWD /sous") << command;
        }
    }

    // The inventory records the folders read only in part; audited against itself, those folders
    // are not verified (the files both sides hold are), and the audit fails once written.
    const CliRun inventory = RunCli(scratch, {"--inventaire", Url(server), "--sans-tls", "--sortie", scratch / "hostile.csv"}, Password);
    EXPECT_EQ(inventory.exitCode, 1u) << inventory.err;
    const std::string bytes = ReadAll(scratch / "hostile.csv");
    EXPECT_TRUE(Contains(bytes, "\r\n# dossier illisible;;lu en partie : une entrée laissée de côté (")) << bytes;
    const CliRun audit = RunCli(scratch, {"--comparer", scratch / "hostile.csv", scratch / "hostile.csv"});
    EXPECT_EQ(audit.exitCode, 2u) << audit.err;
    EXPECT_TRUE(Contains(audit.err, "0 nouveaux, 0 disparus")) << audit.err;
    EXPECT_TRUE(Contains(TextFromFileBytes(audit.out), "(dossier listé illisible dans l'inventaire 2 : lu en partie")) << audit.out;
}

// The first run completes TLS and remembers it in "FTP Certificats.txt"; when the server (or a
// relay) refuses AUTH TLS later, nothing goes in clear and the run fails; --sans-tls still lists.
TEST_F(CliFtp, AServerThatSpokeTlsIsNotDowngraded) {
    TestFtpServer server(WithTls(ScriptedFtpServer("tls-once"), "self-signed"));
    const std::string fingerprint = ReadFileBytes(TestCertificatesFolder() / "self-signed.sha256").value_or("?");
    const CliRun first = RunCli(scratch, {"--liste", Url(server), "--empreinte", fingerprint}, Password);
    EXPECT_EQ(first.exitCode, 0u) << first.err;
    EXPECT_EQ(ReadFileBytes(TrustFile()).value_or(""), "localhost " + std::to_string(server.port()) + " TLS\r\n");

    const std::size_t before = server.Commands().size();
    const CliRun refused = RunCli(scratch, {"--liste", Url(server)}, Password);
    EXPECT_EQ(refused.exitCode, 2u);
    EXPECT_TRUE(Contains(refused.err, "a déjà accepté le chiffrement et le refuse maintenant")) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "--sans-tls")) << refused.err;
    EXPECT_EQ(refused.out, "");
    std::vector<std::string> commands = server.Commands();
    EXPECT_EQ(std::vector<std::string>(commands.begin() + static_cast<std::ptrdiff_t>(before), commands.end()),
              std::vector<std::string>{"AUTH TLS"});

    const CliRun plain = RunCli(scratch, {"--liste", Url(server), "--sans-tls"}, Password);
    EXPECT_EQ(plain.exitCode, 0u) << plain.err;
}

// A NUL byte in the file hides no line after it: the certificate trusted there is trusted, another
// one refused; a line of another form stays when the file is written again.
TEST_F(CliFtp, TheTrustFileIsReadPastANulByteAndKeptWhole) {
    TestFtpServer server(WithTls(ScriptedFtpServer("tls-plain"), "self-signed"));
    const std::string fingerprint = ReadFileBytes(TestCertificatesFolder() / "self-signed.sha256").value_or("?");
    const std::string damaged("ab\xEEm\xE9\x65 \0 ici\r\n", 14);
    const std::string line = "localhost " + std::to_string(server.port()) + " ";

    CliFolder().Write("FTP Certificats.txt", damaged + line + fingerprint + "\r\n");
    const CliRun trusted = RunCli(scratch, {"--liste", Url(server), "--tls"}, Password);
    EXPECT_EQ(trusted.exitCode, 0u) << trusted.err;

    const std::string other = std::string(fingerprint).replace(0, 2, fingerprint[0] == 'A' ? "BB" : "AA");
    CliFolder().Write("FTP Certificats.txt", damaged + line + other + "\r\n");
    const CliRun changed = RunCli(scratch, {"--liste", Url(server), "--tls"}, Password);
    EXPECT_EQ(changed.exitCode, 2u);
    EXPECT_TRUE(Contains(changed.err, "n'est plus celui auquel vous avez fait confiance")) << changed.err;

    CliFolder().Write("FTP Certificats.txt", damaged);
    const CliRun learnt = RunCli(scratch, {"--liste", Url(server), "--empreinte", fingerprint}, Password);
    EXPECT_EQ(learnt.exitCode, 0u) << learnt.err;
    EXPECT_EQ(ReadFileBytes(TrustFile()).value_or(""), damaged + line + "TLS\r\n");
}

}  // namespace
