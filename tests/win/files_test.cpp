#include "win/files.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/temp_folder.h"

namespace {

// The names in the folder, the temporary files included.
std::vector<std::string> Names(const TempFolder& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(SystemPath(folder / "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = WideToUtf8(data.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

}  // namespace

TEST(ReplacingFileWriter, PiecesReplaceTheFileOnlyAtCommit) {
    TempFolder folder;
    const std::string target = folder.Write("liste.txt", "ancienne");
    {
        ReplacingFileWriter file(target);
        file.Write("a\r\n");
        file.Write("");
        file.Write("b\r\n");
        EXPECT_EQ(ReadFileBytes(target), "ancienne");
        file.Commit();
    }
    EXPECT_EQ(ReadFileBytes(target), "a\r\nb\r\n");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"liste.txt"});
}

TEST(ReplacingFileWriter, RestartDropsWhatWasWritten) {
    TempFolder folder;
    const std::string target = folder / "liste.txt";
    ReplacingFileWriter file(target);
    file.Write("une ligne bien plus longue que la suivante\r\n");
    file.Restart();
    file.Write("\xEF\xBB\xBF" "court\r\n");
    file.Commit();
    EXPECT_EQ(ReadFileBytes(target), "\xEF\xBB\xBF" "court\r\n");
}

TEST(ReplacingFileWriter, AWriterLeftWithoutCommitLeavesTheFileAndNoTemporary) {
    TempFolder folder;
    const std::string target = folder.Write("liste.txt", "ancienne");
    try {
        ReplacingFileWriter file(target);
        file.Write("nouvelle");
        throw std::runtime_error("interrompu");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ReadFileBytes(target), "ancienne");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"liste.txt"});
    EXPECT_THROW(ReplacingFileWriter(folder / "absent\\liste.txt"), std::runtime_error);
}
