/*
 * Checks how the current folder is read from a reply and how server paths are joined and their
 * names accepted, on replies built by hand without a reader.
 */
#include "ftp/ftp_server_paths.h"

#include <gtest/gtest.h>

namespace {

FtpReply Reply(int code, const std::string& line) { return {code, {std::to_string(code) + " " + line}}; }

// Inside the quotes a doubled quote stands for one. Missing, unclosed or empty quotes give no
// folder, and neither does a code other than 257.
TEST(WorkingFolderOfReply, TheQuotedFolderWithDoubledQuotes) {
    EXPECT_EQ(WorkingFolderOfReply(Reply(257, "\"/\" is the current directory.")), "/");
    EXPECT_EQ(WorkingFolderOfReply(Reply(257, "\"/home/a b\" is current")), "/home/a b");
    EXPECT_EQ(WorkingFolderOfReply(Reply(257, "\"/dit \"\"oui\"\"\" created")), "/dit \"oui\"");
    EXPECT_EQ(WorkingFolderOfReply(Reply(257, "/sans/guillemets")), std::nullopt);
    EXPECT_EQ(WorkingFolderOfReply(Reply(257, "\"/jamais fermé")), std::nullopt);
    EXPECT_EQ(WorkingFolderOfReply(Reply(257, "\"\"")), std::nullopt);
    EXPECT_EQ(WorkingFolderOfReply(Reply(550, "\"/\" refused")), std::nullopt);
}

// A login folder that already ends in "/" gets no second one. A backslash is an ordinary character
// in a name, while "/" would split it.
TEST(ServerPaths, JoinedBelowTheLoginFolder) {
    EXPECT_EQ(ServerPathBelow("/", ""), "/");
    EXPECT_EQ(ServerPathBelow("/", "a/b"), "/a/b");
    EXPECT_EQ(ServerPathBelow("/home/u", "a"), "/home/u/a");
    EXPECT_EQ(ServerPathBelow("/home/u/", "a"), "/home/u/a");
    EXPECT_EQ(ChildServerPath("", "a"), "a");
    EXPECT_EQ(ChildServerPath("a", "b c"), "a/b c");
    EXPECT_TRUE(FitsServerPath("un nom \\ avec"));
    EXPECT_FALSE(FitsServerPath("a/b"));
    EXPECT_FALSE(FitsServerPath("a\rb"));
    EXPECT_FALSE(FitsServerPath(std::string("a\0b", 3)));
}

}  // namespace
