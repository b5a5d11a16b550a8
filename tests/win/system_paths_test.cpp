#include "win/system_paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "win/text_encoding.h"

TEST(SystemPaths, LongFormOfEveryPath) {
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
