// FTP walks against real servers that write their listings each in their own way: vsftpd (its own
// "ls -l" lines, no MLSD).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "ftp/ftp_client_walk_win.h"
#include "support/ftp_server.h"
#include "support/temp_folder.h"
#include "support/tls_test_certificates.h"

namespace {

const LocalDateTime Today{2026, 12, 16};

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
    TListingState state;
    WalkFtpClientFolder(client, state, "", Today, [] {});
    client.Disconnect();

    StringList paths = state.FilePaths;
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (StringList{"dossier avec espaces\\fichier  à  deux espaces.txt", "dossier avec espaces\\sous\\vide.bin",
                                 "racine.txt"}));
    EXPECT_EQ(state.FileDates.size(), 3u);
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
        TListingState state;
        WalkFtpClientFolder(client, state, "", Today, [] {});
        client.Disconnect();
        StringList paths = state.FilePaths;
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
