// FTP walks against real servers that write their listings each in their own way: vsftpd (its own
// "ls -l" lines, no MLSD).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "ftp/ftp_client_walk_win.h"
#include "support/ftp_server.h"
#include "support/temp_folder.h"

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
