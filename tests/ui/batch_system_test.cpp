// The system's side of the batch front end: a --sortie file written as the walk goes, in the ANSI
// code page until a name needs UTF-8, the old file intact until the run succeeded.
#include "ui/batch_system_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "listing/file_system_win.h"
#include "support/temp_folder.h"
#include "win/files.h"
#include "win/system_paths.h"
#include "win/text_encoding.h"

TEST(BatchSystem, ASortieFileTurnsToUtf8AtTheFirstNameThatNeedsItAndReplacesTheOldOneOnlyWhenWhole) {
    TempFolder folder;
    const std::string path = folder / "liste.txt";
    WriteFileReplacing(path, "ancienne liste\r\n");
    Win32FileSystem walked;
    ConsoleOutput output(RunsToItsEnd, walked);
    SystemFiles files(RunsToItsEnd);
    StringList lines;
    // Lines across several pieces of the rewriting, one of them longer than a piece.
    for (int i = 0; i < 40000; ++i) lines.push_back("C:\\Données\\été " + std::to_string(i) + ".txt");
    lines.push_back(std::string(3 << 20, 'x'));
    {
        const auto result = output.OpenResult(path);
        TextFileStream text(*result, files);
        for (const auto& line : lines) text.AddLine(line);
        text.Finish();
        result->Commit();
    }
    EXPECT_EQ(ReadFileBytes(path), TextFileBytes(lines));

    lines.push_back("Ελλάδα.txt");
    lines.push_back("après.txt");
    {
        const auto result = output.OpenResult(path);
        TextFileStream text(*result, files);
        for (const auto& line : lines) text.AddLine(line);
        text.Finish();
        EXPECT_EQ(ReadFileBytes(path), TextFileBytes(StringList(lines.begin(), lines.end() - 2)));
        result->Commit();
    }
    const std::string written = ReadFileBytes(path).value_or("");
    EXPECT_TRUE(written.starts_with("\xEF\xBB\xBF"));
    EXPECT_TRUE(written == TextFileBytes(lines));

    // A run that fails leaves the old file, and no temporary file beside it.
    {
        const auto result = output.OpenResult(path);
        result->Write("à moitié");
    }
    EXPECT_TRUE(ReadFileBytes(path) == written);
    const std::string temporary = ReplacingFileWriter::TemporaryPathOf(path);
    for (const std::string& left : {temporary, temporary + ".0"})
        EXPECT_EQ(GetFileAttributesW(SystemPath(left).c_str()), INVALID_FILE_ATTRIBUTES) << left;
}
