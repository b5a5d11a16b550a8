#include "win/system_paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "win/text_encoding.h"

TEST(SystemPaths, LongFormOfEveryPath) {
    // Windows does not normalise a path after \\?\, so slashes, dot segments and doubled
    // separators must be resolved first: c:/a/./b/../c loses "." and "b/.." and gives c:\a\c.
    // Final dots and spaces in names stay.
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"C:\\Data", L"\\\\?\\C:\\Data"},
        {"C:\\", L"\\\\?\\C:\\"},
        {"C:", L"\\\\?\\C:\\"},   // the root, whatever folder is current on the drive
        {"C:\\\\sub\\f.txt", L"\\\\?\\C:\\sub\\f.txt"},
        {"C:\\Data\\\\a.txt", L"\\\\?\\C:\\Data\\a.txt"},
        {"c:/a/./b/../c", L"\\\\?\\c:\\a\\c"},
        {"C:\\dossier.\\nom fini par un espace ", L"\\\\?\\C:\\dossier.\\nom fini par un espace "},
        {"\\\\serveur\\partage\\docs\\\\x", L"\\\\?\\UNC\\serveur\\partage\\docs\\x"},
        {"\\\\?\\C:\\déjà", L"\\\\?\\C:\\déjà"},
    };
    for (const auto& [path, system] : cases) EXPECT_EQ(SystemPath(path), system) << path;
}

TEST(SystemPaths, RelativePathsBecomeAbsolute) {
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    std::wstring expected = L"\\\\?\\" + std::wstring(current);
    if (expected.back() != L'\\') expected += L'\\';
    EXPECT_EQ(SystemPath("sous-dossier"), expected + L"sous-dossier");
}

TEST(SystemPaths, FoldersNamedByTheUser) {
    EXPECT_EQ(AbsoluteFolderPath("C:\\Data\\"), "C:\\Data");
    EXPECT_EQ(AbsoluteFolderPath("C:\\Data\\sub\\..\\"), "C:\\Data");
    EXPECT_EQ(AbsoluteFolderPath("C:\\"), "C:\\");
    EXPECT_EQ(AbsoluteFolderPath("\\\\serveur\\partage\\"), "\\\\serveur\\partage");
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    std::string expected = WideToUtf8(current);
    if (expected.size() > 3 && expected.back() == '\\') expected.pop_back();
    EXPECT_EQ(AbsoluteFolderPath("."), expected);
}

TEST(SystemPaths, LinuxPathsUnderWine) {
    if (!GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")) GTEST_SKIP() << "not under Wine";
    EXPECT_EQ(AbsoluteFolderPath("/tmp"), "Z:\\tmp");
    EXPECT_EQ(AbsoluteFolderPath("/tmp/"), "Z:\\tmp");
}

// A %TMP% longer than MAX_PATH is given whole, never cut nor dropped for the current folder.
TEST(SystemPaths, TheTemporaryFolderHoweverLong) {
    const auto variable = [](const wchar_t* name) {
        // With no buffer the call returns the length including the terminator; the second call
        // returns it without, so the resize drops the terminator. An unset variable gives 0 and an
        // empty string.
        std::wstring value(GetEnvironmentVariableW(name, nullptr, 0), L'\0');
        value.resize(GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
        return value;
    };
    const std::wstring tmp = variable(L"TMP"), temp = variable(L"TEMP");
    const std::string usual = TemporaryFolderPath();
    EXPECT_TRUE(usual.size() > 3 && usual.ends_with('\\')) << usual;
    // Starts at 21 characters and grows by 13 a turn, ending at 333, well past MAX_PATH (260).
    std::string longFolder = "C:\\dossier temporaire";
    while (longFolder.size() < 323) longFolder += "\\sous-dossier";
    for (const wchar_t* name : {L"TMP", L"TEMP"}) SetEnvironmentVariableW(name, Utf8ToWide(longFolder).c_str());
    EXPECT_EQ(TemporaryFolderPath(), longFolder + "\\");
    // A null value removes the variable, so one that was unset before the test is unset again.
    SetEnvironmentVariableW(L"TMP", tmp.empty() ? nullptr : tmp.c_str());
    SetEnvironmentVariableW(L"TEMP", temp.empty() ? nullptr : temp.c_str());
    EXPECT_EQ(TemporaryFolderPath(), usual);
}
