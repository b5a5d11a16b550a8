#include "ftp/ftp_walk.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A server in memory: folders by path below the login folder, each with its listing lines.
class FakeServer : public FtpSession {
public:
    std::map<std::string, StringList> listings;
    std::vector<std::string> commands;
    std::string current;   // path below the login folder

    void ChangeFolder(const std::string& name) override {
        commands.push_back("CWD " + name);
        const std::string target = name == ".." ? FtpPathParent(current) : FtpChildPath(current, name);
        if (!listings.contains(target)) throw std::runtime_error("550 " + name + ": No such file or directory.");
        current = target;
    }

    StringList FetchListing() override {
        commands.push_back("LIST");
        return listings.at(current);
    }
};

std::string Folder(const std::string& name) { return "drwxr-xr-x   2 ftp  ftp      4096 Mar  7  2006 " + name; }
std::string File(const std::string& name) { return "-rw-r--r--   1 ftp  ftp     12345 Apr 12  2008 " + name; }

struct FtpWalkTest : ::testing::Test {
    TListingState state;
    FakeServer server;
    FtpListParser parser{false};
    int pumps = 0;
    FtpWalk walk{state, server, parser, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), [this] { ++pumps; }};
};

TEST_F(FtpWalkTest, AFolderBelowTheLoginFolderInTheServersOrder) {
    server.listings = {{"", {Folder("pub")}},
                       {"pub", {Folder("img"), File("readme.txt")}},
                       {"pub\\img", {File("a.png")}}};
    walk.ListFromLoginFolder("pub");
    EXPECT_EQ(server.commands,
              (std::vector<std::string>{"CWD pub", "LIST", "CWD img", "LIST", "CWD ..", "CWD .."}));
    EXPECT_EQ(state.FilePaths, (StringList{"pub\\img\\a.png", "pub\\readme.txt"}));
    EXPECT_EQ(state.FileDates, (StringList{"12 avril 2008 0h 0mn 0s", "12 avril 2008 0h 0mn 0s"}));
    EXPECT_EQ(server.current, "");
    EXPECT_EQ(pumps, 2 * 3);
}

TEST_F(FtpWalkTest, TheLoginFolderGivesBareNames) {
    server.listings = {{"", {File("racine.txt"), Folder("docs")}}, {"docs", {File("x.doc")}}};
    walk.ListFromLoginFolder("");
    EXPECT_EQ(server.commands, (std::vector<std::string>{"LIST", "CWD docs", "LIST", "CWD .."}));
    EXPECT_EQ(state.FilePaths, (StringList{"racine.txt", "docs\\x.doc"}));
}

TEST_F(FtpWalkTest, ADeeperFolderIsReachedFromTheLoginFolderAndLeftOnce) {
    server.listings = {{"", {}}, {"a", {}}, {"a\\b", {File("f.txt")}}};
    walk.ListFromLoginFolder("a\\b");
    EXPECT_EQ(server.commands, (std::vector<std::string>{"CWD a", "CWD b", "LIST", "CWD .."}));
    EXPECT_EQ(state.FilePaths, (StringList{"a\\b\\f.txt"}));
    EXPECT_EQ(server.current, "a");
}

TEST_F(FtpWalkTest, DotFoldersSummaryAndBlankLinesAreSkippedButNotFilesSoNamed) {
    server.listings = {{"", {"total 24", Folder("."), Folder(".."), "", File(".."), Folder("vide")}}, {"vide", {}}};
    walk.ListFromLoginFolder("");
    EXPECT_EQ(state.FilePaths, (StringList{".."}));
    EXPECT_EQ(server.commands, (std::vector<std::string>{"LIST", "CWD vide", "LIST", "CWD .."}));
}

TEST_F(FtpWalkTest, ALineThatDoesNotParseEndsEveryLevelAndKeepsWhatCameBefore) {
    server.listings = {{"", {File("avant.txt"), Folder("d"), File("après.txt")}},
                       {"d", {File("un.txt"), "-rw-r--r--   1 ftp  ftp  12 Foo 12  2008 mauvais"}}};
    try {
        walk.ListFromLoginFolder("");
        FAIL() << "the walk went on";
    } catch (const FtpListLineError& e) {
        EXPECT_NE(std::string(e.what()).find("n'est pas une valeur date et heure correcte"), std::string::npos) << e.what();
    }
    EXPECT_EQ(state.FilePaths, (StringList{"avant.txt", "d\\un.txt"}));
    EXPECT_EQ(state.FileDates.size(), state.FilePaths.size());
    EXPECT_EQ(server.commands.back(), "LIST");   // no level went back up
}

TEST_F(FtpWalkTest, DosLinesAndTheirDates) {
    FtpListParser dos{true};
    FtpWalk dosWalk{state, server, dos, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), [] {}};
    server.listings = {{"", {"04-12-08  03:45PM       <DIR>          Backup 2008",
                             "04-12-08  03:45PM                 2048 readme.txt"}},
                       {"Backup 2008", {}}};
    dosWalk.ListFromLoginFolder("");
    EXPECT_EQ(state.FilePaths, (StringList{"readme.txt"}));
    EXPECT_EQ(state.FileDates, (StringList{"12 avril 2008 15h 45mn 0s"}));
}

TEST_F(FtpWalkTest, DigestsAreEmptied) {
    state.FileDigests = {"d41d8cd98f00b204e9800998ecf8427e"};
    server.listings = {{"", {File("a")}}};
    walk.ListFromLoginFolder("");
    EXPECT_TRUE(state.FileDigests.empty());
}

}  // namespace
