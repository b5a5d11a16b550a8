#include "win/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>

#include "support/temp_folder.h"
#include "win/handles.h"
#include "win/system_paths.h"
#include "win/ui_pump.h"

namespace {

// The temporary files that a replacement may have left in the folder.
int TemporaryFilesIn(const TempFolder& folder) {
    int count = 0;
    WIN32_FIND_DATAW found;
    const UniqueFindHandle find(FindFirstFileW(SystemPath(folder / "*.tmp").c_str(), &found));
    if (!find.Valid()) return 0;
    do ++count;
    while (FindNextFileW(find.Get(), &found));
    return count;
}

}  // namespace

TEST(WriteFileReplacing, AFailedWriteKeepsTheOldFile) {
    TempFolder folder;
    const std::string target = folder.Write("liste.txt", "ancien contenu");

    // The new text cannot even be started: a folder stands where its temporary file would go.
    const std::string temporary = ReplacingFileWriter::TemporaryPathOf(target);
    ASSERT_TRUE(CreateDirectoryW(SystemPath(temporary).c_str(), nullptr));
    EXPECT_THROW(WriteFileReplacing(target, "nouveau"), std::runtime_error);
    EXPECT_EQ(ReadFileBytes(target), "ancien contenu");
    RemoveDirectoryW(SystemPath(temporary).c_str());

    // The new text is written but cannot take the old one's place: another program holds the file.
    UniqueHandle held(CreateFileW(SystemPath(target).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.Valid());
    EXPECT_THROW(WriteFileReplacing(target, "nouveau"), std::runtime_error);
    held.Reset();
    EXPECT_EQ(ReadFileBytes(target), "ancien contenu");
    EXPECT_EQ(TemporaryFilesIn(folder), 0);

    WriteFileReplacing(target, "nouveau");
    EXPECT_EQ(ReadFileBytes(target), "nouveau");
}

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
    EXPECT_EQ(TemporaryFilesIn(folder), 0);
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
    EXPECT_EQ(TemporaryFilesIn(folder), 0);
    EXPECT_THROW(ReplacingFileWriter(folder / "absent\\liste.txt"), std::runtime_error);
}

// A process ended by force leaves its temporary file: its name does not change from run to run, so
// the next write of the same file takes it over and leaves nothing.
TEST(ReplacingFileWriter, TheTemporaryFileOfAnEndedRunIsTakenOver) {
    TempFolder folder;
    const std::string target = folder.Write("liste.txt", "ancienne");
    folder.Write("liste.txt.varnolet.tmp", "reste d'une exécution arrêtée, plus long que la suite");
    WriteFileReplacing(target, "nouvelle");
    EXPECT_EQ(ReadFileBytes(target), "nouvelle");
    EXPECT_EQ(TemporaryFilesIn(folder), 0);
}

std::string ReadBack(SpoolFile& spool) {
    std::string bytes;
    spool.ReadBack([&bytes](std::string_view piece) { bytes += piece; });
    return bytes;
}

TEST(SpoolFile, GivesBackWhatWasWrittenAndRewrittenThenGoesAway) {
    std::string path;
    {
        SpoolFile spool("varnolet-test-spool");
        SpoolFile another("varnolet-test-spool");
        path = spool.Path();
        EXPECT_TRUE(path.starts_with(TemporaryFolderPath())) << path;
        EXPECT_NE(another.Path(), path);
        EXPECT_NE(GetFileAttributesW(SystemPath(path).c_str()), INVALID_FILE_ATTRIBUTES);
        // Lines across several pieces of the reading back, one longer than a piece.
        std::string lines;
        for (int i = 0; i < 100000; ++i) lines += "ligne " + std::to_string(i) + "\r\n";
        lines += std::string(3 << 20, 'x') + "\r\nfin";
        spool.Write(lines);
        EXPECT_EQ(ReadBack(spool), lines);
        spool.Rewrite("début\r\n", [](std::string_view piece) { return "[" + std::string(piece) + "]"; });
        spool.Write("après");
        const std::string rewritten = ReadBack(spool);
        EXPECT_TRUE(rewritten.starts_with("début\r\n[ligne 0\r\n")) << rewritten.substr(0, 40);
        EXPECT_TRUE(rewritten.ends_with("x\r\n][fin]après"));
        std::string unbracketed;
        for (char c : rewritten.substr(std::string("début\r\n").size()))
            if (c != '[' && c != ']') unbracketed += c;
        EXPECT_TRUE(unbracketed == lines + "après");
    }
    EXPECT_EQ(GetFileAttributesW(SystemPath(path).c_str()), INVALID_FILE_ATTRIBUTES) << path;
}

// On a clock of the test's own: the slices are exact whatever the machine's load.
TEST(UiPump, LooksAtTheQueueOncePerTimeSlice) {
    static std::uint64_t nowMs = 1'000'000;
    UiPump pump([] { return nowMs; });
    EXPECT_TRUE(pump());   // the first call looks
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
    int looks = 0;
    for (int call = 0; call < 1000; ++call) {
        if (call == 500) nowMs += 14;   // still within the slice
        looks += pump() ? 1 : 0;
    }
    EXPECT_EQ(looks, 0);
    MSG waiting;
    EXPECT_TRUE(PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE)) << "the message waits for the next slice";
    ++nowMs;   // 15 ms since the last look
    EXPECT_TRUE(pump());
    EXPECT_FALSE(PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE)) << "the look handled the waiting message";
    EXPECT_FALSE(pump());
    nowMs += 15;
    EXPECT_TRUE(pump());

    // The system's clock by default: the first call looks.
    UiPump system;
    EXPECT_TRUE(system());
}
