/*
 * Walks real folders through Win32FileSystem and checks the paths, dates and digests that come
 * out. The trees come from a TempFolder or from the links fixture, and RealWalk lists them by
 * joining the file system, the walk and the sink that fills the state. Directory order is up to
 * the file system, so lists of several paths are sorted before they are compared with an expected
 * one. Files to leave out are named before the walk starts. The last two tests open folders on the
 * file system directly.
 */
#include "listing/file_system_win.h"
#include "listing/listing_state.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "listing/md5_core.h"
#include "support/temp_folder.h"
#include "win/handles.h"
#include "win/locale_info.h"

namespace {

// One file system with the results of its walks. List resets nothing itself and left-out files
// belong to the files member, so a test that needs another set of them takes a new RealWalk.
struct RealWalk {
    TListingState state;
    Win32FileSystem files;
    StringList unreadable;

    StringList List(const std::string& root, bool digests = false) {
        state.FolderPath = root;
        const WalkOptions options{.dateTexts = true, .digests = digests};
        ListingStateSink lists(state, options);
        const CancelToken cancel;
        LocalWalk walk = MakeLocalWalk(lists, options, cancel, files, [] {});
        walk.ListLocalFolder(root);
        // The walk ends with this call, so its unreadable folders are kept here for the test to
        // look at.
        unreadable = walk.UnreadableFolders();
        return state.FilePaths;
    }
};

StringList Sorted(StringList list) {
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

TEST(RealWalk, EveryFileAndNameIsListed) {
    TempFolder t;
    t.Write("a.txt", "a");
    t.Write("Ω 日本 é.txt", "b");
    t.Write("sans extension", "");
    t.Write("caché\\c.txt", "c");
    t.Write("système.sys", "s");
    // Attributes are set once the files are written. A hidden folder must still be entered and a
    // hidden system file still listed.
    SetFileAttributesW(SystemPath(t / "caché").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW(SystemPath(t / "système.sys").c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
    t.MakeFolder("vide");
    RealWalk walk;
    EXPECT_EQ(Sorted(walk.List(t.path(), true)),
              Sorted({t / "a.txt", t / "Ω 日本 é.txt", t / "sans extension", t / "caché\\c.txt", t / "système.sys"}));
    EXPECT_EQ(walk.state.FileDates.size(), 5u);
    ASSERT_EQ(walk.state.FileDigests.size(), 5u);
    // The place of a file in the listing is not known beforehand: its path gives the index, and
    // the digest stands at the same index.
    for (std::size_t i = 0; i < 5; ++i)
        if (walk.state.FilePaths[i] == t / "caché\\c.txt") {
            EXPECT_EQ(walk.state.FileDigests[i], MD5Hex("c", 1));
        }
    EXPECT_TRUE(walk.unreadable.empty());
}

TEST(RealWalk, ASubfolderComesWholeAtItsPlace) {
    TempFolder t;
    for (const char* name : {"x1", "x2", "x3"}) t.Write(name, "");
    for (const char* name : {"sub\\y1", "sub\\y2", "sub\\deeper\\z1"}) t.Write(name, "");
    RealWalk walk;
    const StringList paths = walk.List(t.path());
    ASSERT_EQ(paths.size(), 6u);
    // With three of the six paths below sub, the first is at index 3 at the latest, so first + 3
    // stays within the list. Any other path among those three would mean the subfolder was split.
    auto first = std::find_if(paths.begin(), paths.end(), [&](auto& p) { return p.starts_with(t / "sub\\"); });
    ASSERT_NE(first, paths.end());
    EXPECT_TRUE(std::all_of(first, first + 3, [&](auto& p) { return p.starts_with(t / "sub\\"); }));
}

TEST(RealWalk, PathsLongerThanTheOldLimit) {
    TempFolder t;
    std::string relative;
    // Twelve names of 30 characters and their separators make 372 characters, well past the 260 of
    // MAX_PATH, though each name alone is within the limit for one name.
    for (int i = 0; i < 12; ++i) relative += std::string(30, char('a' + i)) + "\\";
    relative += "profond.txt";
    t.Write(relative, "abc");
    RealWalk walk;
    ASSERT_EQ(walk.List(t.path(), true), StringList{t / relative});
    EXPECT_GT(walk.state.FilePaths[0].size(), 360u);
    EXPECT_EQ(walk.state.FileDigests[0], "900150983cd24fb0d6963f7d28e17f72");
}

TEST(RealWalk, AFolderGivenWithATrailingSeparator) {
    TempFolder t;
    t.Write("sub\\f.txt", "abc");
    RealWalk walk;
    // The root is kept as given and a separator is added after it, hence two in a row. The digest
    // shows that the file still opens under that path.
    EXPECT_EQ(walk.List(t.path() + "\\", true), StringList{t.path() + "\\\\sub\\f.txt"});
    EXPECT_EQ(walk.state.FileDigests[0], "900150983cd24fb0d6963f7d28e17f72");
}

TEST(RealWalk, WhatIsNotAFolderGivesNothing) {
    TempFolder t;
    RealWalk walk;
    // A missing folder, a file and an empty folder all give an empty list, and none of them counts
    // as unreadable.
    EXPECT_EQ(walk.List(t / "absent"), StringList{});
    EXPECT_EQ(walk.List(t.Write("fichier.txt", "x")), StringList{});
    EXPECT_EQ(walk.List(t.MakeFolder("vide")), StringList{});
    EXPECT_TRUE(walk.unreadable.empty());
}

TEST(RealWalk, DatesInLocalTimeAtDosPrecision) {
    // The expected text has "mars" in it, so another user locale would fail for a reason unrelated
    // to the walk.
    ASSERT_EQ(UserMonthNames(), FrenchMonthNames()) << "the tests run under a French locale";
    TempFolder t;
    const std::string file = t.Write("f.txt", "");
    // 5 March 2008 14:07:09.5 local time, as the clock's offset of the moment has it.
    const std::int64_t local = 116444736000000000 + 1204726029LL * TicksPerSecond + TicksPerSecond / 2;
    // The offset taken off here is the current one, not that of March 2008. With an offset of one
    // hour the file gets 13:07:09.5 UTC, which must be listed as 14h again.
    const std::uint64_t utc = static_cast<std::uint64_t>(local - CurrentUtcToLocalTicks());
    // FILETIME holds the 64-bit count as two halves, the low one first.
    FILETIME written{static_cast<DWORD>(utc), static_cast<DWORD>(utc >> 32)};
    {
        // This handle shares nothing, so the block closes it before the walk begins.
        const UniqueHandle h(CreateFileW(SystemPath(file).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(SetFileTime(h.Get(), nullptr, nullptr, &written));
    }
    RealWalk walk;
    walk.List(t.path());
    ASSERT_EQ(walk.state.FileDates.size(), 1u);
    // DOS times count in steps of two seconds, rounded down here: 9.5 becomes 8.
    EXPECT_EQ(walk.state.FileDates[0], "5 mars 2008 14h 7mn 8s");
}

// tests/fixtures/links holds s\retour, a link to its own parent, and s\lien, a link to ailleurs.
TEST(RealWalk, LinksBackToAWalkedFolderAreNotFollowed) {
    const std::string root = AbsoluteFolderPath(VARNOLET_SOURCE_DIR "/tests/fixtures/links");
    const DWORD link = GetFileAttributesW(SystemPath(root + "\\s\\retour").c_str());
    // A checkout without symbolic links can leave plain files in their place, which would test
    // nothing about links.
    if (link == INVALID_FILE_ATTRIBUTES || !(link & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "the fixture's symbolic links were not checked out as links";
    RealWalk walk;
    // Only the link back to its parent is left alone. The link to ailleurs is followed, so e.txt
    // is listed under both paths.
    EXPECT_EQ(Sorted(walk.List(root)), Sorted({root + "\\r.txt", root + "\\s\\s.txt", root + "\\s\\lien\\e.txt",
                                              root + "\\ailleurs\\e.txt"}));
    EXPECT_TRUE(walk.unreadable.empty());
}

// The program's own files are left out as files, not as names: under another spelling of their
// path, through a link, created after they were named, held without sharing.
TEST(RealWalk, ALeftOutFileIsThatFileWhereverTheWalkMeetsIt) {
    TempFolder t;
    t.Write("a\\liste.csv", "la sortie");
    t.Write("b\\liste.csv", "un autre fichier du même nom");
    RealWalk walk;
    // SOUS does not exist: the ".." has to cancel it in the path text, and the case differs from
    // that on disk.
    walk.files.LeaveOut(t / "A\\SOUS\\..\\LISTE.CSV");
    walk.files.LeaveOut(t / "a\\liste.csv.varnolet.tmp");   // not there yet
    UniqueHandle temporary(CreateFileW(SystemPath(t / "a\\liste.csv.varnolet.tmp").c_str(), GENERIC_WRITE, 0, nullptr,
                                             CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(temporary.Valid());
    // The file in b stays although it has the same name as one left out.
    EXPECT_EQ(walk.List(t.path()), StringList{t / "b\\liste.csv"});
    EXPECT_TRUE(walk.unreadable.empty());

    // The same name for another file: listed.
    temporary.Reset();
    // The handle was opened without sharing, so it has to be closed before the file can be
    // deleted.
    ASSERT_TRUE(DeleteFileW(SystemPath(t / "a\\liste.csv.varnolet.tmp").c_str()));
    ASSERT_TRUE(DeleteFileW(SystemPath(t / "a\\liste.csv").c_str()));
    t.Write("a\\liste.csv", "remplacé par un autre programme");
    RealWalk again;
    again.files.LeaveOut(t / "b\\liste.csv");
    EXPECT_EQ(again.List(t.path()), StringList{t / "a\\liste.csv"});

    // tests/fixtures/links: ailleurs\e.txt is met twice, once through the link s\lien.
    const std::string links = AbsoluteFolderPath(VARNOLET_SOURCE_DIR "/tests/fixtures/links");
    const DWORD link = GetFileAttributesW(SystemPath(links + "\\s\\lien").c_str());
    if (link == INVALID_FILE_ATTRIBUTES || !(link & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "the fixture's symbolic links were not checked out as links";
    RealWalk linked;
    // Naming the file by one path removes it under both, so s\lien\e.txt is missing from the
    // expected list too.
    linked.files.LeaveOut(links + "\\ailleurs\\e.txt");
    EXPECT_EQ(Sorted(linked.List(links)), Sorted({links + "\\r.txt", links + "\\s\\s.txt"}));
}

TEST(RealWalk, ABareDriveIsItsRootWhateverFolderIsCurrentOnIt) {
    TempFolder current;
    current.Write("seulement-ici.txt", "");
    const std::string drive = current.path().substr(0, 2);   // "C:"
    std::vector<std::string> expected;
    {
        WIN32_FIND_DATAW found;
        const UniqueFindHandle find(FindFirstFileW(Utf8ToWide(drive + "\\*").c_str(), &found));
        // The explicit separator makes this the root whatever folder is current. A drive root has
        // no "." or ".." entries to filter out.
        ASSERT_TRUE(find.Valid());
        do expected.push_back(WideToUtf8(found.cFileName));
        while (FindNextFileW(find.Get(), &found));
    }

    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    // To Windows, "C:" alone means the folder current on that drive. Making the temporary folder
    // current would bring seulement-ici.txt into the names if the drive were passed on unchanged.
    ASSERT_TRUE(SetCurrentDirectoryW(Utf8ToWide(current.path()).c_str()));
    Win32FileSystem files;
    LocalFileSystem::OpenResult result;
    auto reader = files.OpenFolder(drive, result);
    std::vector<std::string> names;
    DirectoryEntry entry;
    while (reader && reader->Next(entry)) names.push_back(entry.name);
    const std::string absolute = AbsoluteFolderPath(drive);
    // The current folder belongs to the whole process and Windows does not delete one in use, so
    // it is put back before the TempFolder goes. AbsoluteFolderPath has to run before this, while
    // the other folder is still current.
    SetCurrentDirectoryW(previous);

    EXPECT_EQ(Sorted(names), Sorted(expected));
    EXPECT_EQ(std::count(names.begin(), names.end(), "seulement-ici.txt"), 0);
    // The batch front end keeps it so, and the walk's paths are then D:\name.
    EXPECT_EQ(absolute, drive);
}

TEST(RealWalk, AnEmptyPathIsNoFolder) {
    Win32FileSystem files;
    // Starts at the opposite value, so that Missing can only come from the call.
    LocalFileSystem::OpenResult result = LocalFileSystem::OpenResult::Opened;
    EXPECT_EQ(files.OpenFolder("", result), nullptr);
    EXPECT_EQ(result, LocalFileSystem::OpenResult::Missing);
}
