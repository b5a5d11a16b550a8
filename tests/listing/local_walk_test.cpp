/*
 * Runs LocalWalk over folders held in memory and checks what reaches the sink, in which order, and
 * what is recorded as unreadable or skipped. A test registers folders in the fake file system,
 * sets the options, then walks; the walk calls the pump for each entry, which is where a test can
 * press Cancel. The sink and the fixture's counters last for the whole test, so a test that walks
 * several times clears what it does not want to carry over. Links, filters and known digests each
 * have their own tests on top of this.
 */
#include "listing/local_walk.h"

#include <gtest/gtest.h>

#include "support/fake_file_system.h"
#include "support/recording_sink.h"

namespace {

using F = FakeFileSystem;
// 1262304000 seconds after the start of 1970 UTC, in the ticks the file system hands out.
constexpr std::int64_t Jan1st2010 = 116444736000000000 + 1262304000LL * TicksPerSecond;

struct WalkFixture : ::testing::Test {
    FakeFileSystem files;
    RecordingSink sink;
    WalkOptions options;
    CancelToken cancel;
    int pumps = 0;
    // Pump calls are counted from 1, so -1 is never reached and the walk runs to its end.
    int cancelAtPump = -1;   // the pump call during which the user presses Cancel

    // Set the options before calling this: the tests give each new walk the options as they stand.
    LocalWalk MakeWalk() {
        return LocalWalk(sink, options, cancel,
                         {files,
                          [this] {
                              // The count goes up before the comparison, so a value of 3 cancels
                              // during the third call, before that entry is handled.
                              if (++pumps == cancelAtPump) cancel.Request();
                          },
                          FrenchMonthNames(), 0});
    }

    // The paths of the files the walk of root handed on, and of those before it.
    StringList Walk(const std::string& root) {
        // A new walk for each call, so the unreadable folders are those of this root alone,
        // although the sink keeps the earlier files.
        LocalWalk walk = MakeWalk();
        walk.ListLocalFolder(root);
        unreadable = walk.UnreadableFolders();
        return sink.Paths();
    }

    StringList unreadable;
};

}  // namespace

TEST_F(WalkFixture, DepthFirstInTheFileSystemsOrder) {
    // Deliberately unsorted: the files of sub must come between z.txt and a.txt, where the folder
    // stands among the entries.
    files.AddFolder("C:\\Data", {F::File("z.txt", Jan1st2010), F::Dir("sub"), F::File("a.txt", Jan1st2010 + 9 * TicksPerSecond)});
    files.AddFolder("C:\\Data\\sub", {F::File("c.txt"), F::Dir("deeper"), F::Dir("empty")});
    files.AddFolder("C:\\Data\\sub\\deeper", {F::File("d.txt")});
    // An empty folder still costs two pump calls, for "." and "..": the final 2 of the sum below.
    files.AddFolder("C:\\Data\\sub\\empty", {});

    EXPECT_EQ(Walk("C:\\Data"), (StringList{"C:\\Data\\z.txt", "C:\\Data\\sub\\c.txt", "C:\\Data\\sub\\deeper\\d.txt",
                                            "C:\\Data\\a.txt"}));
    EXPECT_EQ(sink.files[0].dateText, "1 janvier 2010 0h 0mn 0s");
    // The file was written at second 9; date texts have a precision of two seconds, rounded down.
    EXPECT_EQ(sink.files[3].dateText, "1 janvier 2010 0h 0mn 8s");
    EXPECT_EQ(sink.Digests(), StringList(4, ""));
    EXPECT_TRUE(unreadable.empty());
    // One pump per entry, "." and ".." included.
    EXPECT_EQ(pumps, 5 + 5 + 3 + 2);
    // Plain folders never cost an identity query.
    EXPECT_EQ(files.identityQueries, 0);
}

TEST_F(WalkFixture, DigestsFollowTheirFilesWhileSwitchedOn) {
    files.AddFolder("C:\\D", {F::File("a"), F::Dir("s"), F::File("b")});
    files.AddFolder("C:\\D\\s", {F::File("c")});
    options.digests = true;
    Walk("C:\\D");
    // The digest of c comes between those of a and b, because a subfolder is finished before the
    // next entry of its parent.
    EXPECT_EQ(sink.Digests(), (StringList{"md5 of C:\\D\\a", "md5 of C:\\D\\s\\c", "md5 of C:\\D\\b"}));
}

TEST_F(WalkFixture, OneSeparatorIsAlwaysInserted) {
    // Below a drive root, or a folder given with a trailing "\", paths hold two separators.
    files.AddFolder("C:\\", {F::File("notes.txt"), F::Dir("sub")});
    // Registered under the path the walk builds: the root "C:\", one more separator, then the
    // name.
    files.AddFolder("C:\\\\sub", {F::File("f.txt")});
    EXPECT_EQ(Walk("C:\\"), (StringList{"C:\\\\notes.txt", "C:\\\\sub\\f.txt"}));

    sink.files.clear();
    files.AddFolder("C:\\Data\\", {F::File("a.txt")});
    EXPECT_EQ(Walk("C:\\Data\\"), (StringList{"C:\\Data\\\\a.txt"}));
}

// A cancel during the call for a file lets that file through, digest included; during the call for
// the folder s it keeps s from being listed, so cases 3 and 4 give the same paths.
TEST_F(WalkFixture, CancelStopsBeforeTheNextEntryAtEveryDepth) {
    files.AddFolder("C:\\D", {F::File("a"), F::Dir("s"), F::File("b")});
    files.AddFolder("C:\\D\\s", {F::File("c"), F::File("d")});
    // Pump calls: 1 ".", 2 "..", 3 a, 4 s, 5 ".", 6 "..", 7 c, 8 d, 9 b.
    const std::pair<int, StringList> cases[] = {
        {1, {}},
        {3, {"C:\\D\\a"}},
        {4, {"C:\\D\\a"}},
        {7, {"C:\\D\\a", "C:\\D\\s\\c"}},
        {8, {"C:\\D\\a", "C:\\D\\s\\c", "C:\\D\\s\\d"}},
        {9, {"C:\\D\\a", "C:\\D\\s\\c", "C:\\D\\s\\d", "C:\\D\\b"}},
    };
    for (const auto& [cancelAt, expected] : cases) {
        sink.files.clear();
        // Withdraws the request of the previous round, which would otherwise still stand when the
        // next walk starts.
        cancel.Reset();
        options.digests = true;
        pumps = 0;
        cancelAtPump = cancelAt;
        EXPECT_EQ(Walk("C:\\D"), expected) << "cancel at pump " << cancelAt;
        // The entry being handled is completed; nothing after it is even looked at.
        EXPECT_EQ(pumps, cancelAt);
        for (const ListedFile& file : sink.files) EXPECT_EQ(file.digest, "md5 of " + file.path);
    }
}

TEST_F(WalkFixture, CancelDuringTheDigestOfALargeFileLeavesItOut) {
    files.AddFolder("C:\\D", {F::File("a"), F::File("big"), F::File("c")});
    // The pump also runs for each piece of a digest, so a cancel can arrive in the middle of a
    // file.
    files.piecesPerDigest = 3;
    options.digests = true;
    // Pump calls: 1 ".", 2 "..", 3 a, 4-6 pieces of a, 7 big, 8-10 pieces of big.
    cancelAtPump = 9;
    // The cancel comes at the second piece of big. A file whose digest is incomplete is not handed
    // on at all, while a, already finished, stays.
    EXPECT_EQ(Walk("C:\\D"), (StringList{"C:\\D\\a"}));
    EXPECT_EQ(sink.Digests(), (StringList{"md5 of C:\\D\\a"}));
    EXPECT_EQ(pumps, 9);
}

TEST_F(WalkFixture, FoldersThatCannotBeReadAreSkippedAndRecorded) {
    // b stands last to show that the walk goes on with the parent after each kind of failure.
    files.AddFolder("C:\\D", {F::File("a"), F::Dir("locked"), F::Dir("gone"), F::Dir("broken"), F::File("b")});
    files.AddFolder("C:\\D\\locked", {F::File("secret")}).open = LocalFileSystem::OpenResult::Unreadable;
    // Gives its entries and then fails: c is listed and the folder is recorded as well.
    files.AddFolder("C:\\D\\broken", {F::File("c")}).failsAfterEntries = true;
    // "gone" vanished between the listing of its parent and its own: nothing to tell.
    EXPECT_EQ(Walk("C:\\D"), (StringList{"C:\\D\\a", "C:\\D\\broken\\c", "C:\\D\\b"}));
    EXPECT_EQ(unreadable, (StringList{"C:\\D\\locked", "C:\\D\\broken"}));
}

TEST_F(WalkFixture, TheRootFolder) {
    // An absent root gives no files and is not recorded as unreadable, unlike a locked one.
    EXPECT_EQ(Walk("C:\\Absent"), StringList{});
    EXPECT_TRUE(unreadable.empty());

    files.AddFolder("C:\\Locked", {}).open = LocalFileSystem::OpenResult::Unreadable;
    EXPECT_EQ(Walk("C:\\Locked"), StringList{});
    EXPECT_EQ(unreadable, StringList{"C:\\Locked"});
    // Walk() keeps only the list of unreadable folders, so asking for RootUnreadable() takes a
    // walk of one's own.
    LocalWalk locked = MakeWalk();
    locked.ListLocalFolder("C:\\Locked");
    EXPECT_TRUE(locked.RootUnreadable());
    // A listed folder whose enumeration broke off was opened: what it gave is listed.
    files.AddFolder("C:\\Broken", {F::File("a.txt")}).failsAfterEntries = true;
    LocalWalk broken = MakeWalk();
    broken.ListLocalFolder("C:\\Broken");
    EXPECT_FALSE(broken.RootUnreadable());
    EXPECT_EQ(broken.UnreadableFolders(), StringList{"C:\\Broken"});
    EXPECT_EQ(sink.Paths(), StringList{"C:\\Broken\\a.txt"});
    sink.files.clear();

    // An empty folder gives no files either, but counts as read.
    files.AddFolder("C:\\Dots", {});
    EXPECT_EQ(Walk("C:\\Dots"), StringList{});
    EXPECT_TRUE(unreadable.empty());
}

// A link is judged by the identity of the folder it leads to. "back" has the identity of R and
// "self" that of s, both still being walked, so neither is entered; following "back" would list
// r.txt again and reach s without end.
TEST_F(WalkFixture, LinksAreFollowedButNeverBackIntoAFolderBeingWalked) {
    files.AddFolder("C:\\R", {F::Dir("s"), F::File("r.txt")}).identity = FolderIdentity{1, 10};
    files.AddFolder("C:\\R\\s", {F::Link("back"), F::Link("self"), F::Link("elsewhere"), F::File("s.txt")}).identity =
        FolderIdentity{1, 11};
    files.AddFolder("C:\\R\\s\\back", {F::Dir("s"), F::File("r.txt")}).identity = FolderIdentity{1, 10};
    files.AddFolder("C:\\R\\s\\self", {F::File("s.txt")}).identity = FolderIdentity{1, 11};
    // Shares its second number with R but not the first, so it is another folder: both numbers
    // have to match.
    files.AddFolder("C:\\R\\s\\elsewhere", {F::File("e.txt")}).identity = FolderIdentity{2, 10};
    EXPECT_EQ(Walk("C:\\R"), (StringList{"C:\\R\\s\\elsewhere\\e.txt", "C:\\R\\s\\s.txt", "C:\\R\\r.txt"}));
}

// A link to the listed folder's parent (or higher) would list the parent, then the whole tree again.
TEST_F(WalkFixture, LinksToAFolderAboveTheListedOneAreNotFollowed) {
    files.AddFolder("C:\\", {F::Dir("P")}).identity = FolderIdentity{1, 1};
    files.AddFolder("C:\\P", {F::Dir("R"), F::File("p.txt")}).identity = FolderIdentity{1, 5};
    files.AddFolder("C:\\P\\R", {F::Link("up"), F::Link("top"), F::Link("out"), F::File("r.txt")}).identity =
        FolderIdentity{1, 10};
    // The same identity as C:\P, which this walk never lists. Comparing with the folders being
    // walked would not be enough; those above the root count too.
    files.AddFolder("C:\\P\\R\\up", {F::Dir("R"), F::File("p.txt")}).identity = FolderIdentity{1, 5};
    files.AddFolder("C:\\P\\R\\top", {F::Dir("P")}).identity = FolderIdentity{1, 1};
    files.AddFolder("C:\\P\\R\\out", {F::File("o.txt")}).identity = FolderIdentity{2, 7};
    LocalWalk walk = MakeWalk();
    walk.ListLocalFolder("C:\\P\\R");
    EXPECT_EQ(sink.Paths(), (StringList{"C:\\P\\R\\out\\o.txt", "C:\\P\\R\\r.txt"}));
    // The paths recorded are those of the links, not of the folders they lead to.
    EXPECT_EQ(walk.SkippedLinks(), (StringList{"C:\\P\\R\\up", "C:\\P\\R\\top"}));
}

// What the system says of a folder or a file it could not read goes with its path.
TEST_F(WalkFixture, TheReasonOfEachFailure) {
    struct ReasonedFiles : FakeFileSystem {
        // UnreadableDigest is the answer for a file that could not be read; it makes the walk
        // record the file with the text of LastFailure().
        std::optional<std::string> DigestHex(const std::string& path, const std::function<bool()>&) override {
            return path.ends_with("verrou.db") ? std::optional<std::string>(UnreadableDigest) : "d";
        }
        std::string LastFailure() const override { return "Violation de partage"; }
    } reasoned;
    reasoned.AddFolder("C:\\D", {F::Dir("privé"), F::File("verrou.db"), F::File("a.txt")});
    reasoned.AddFolder("C:\\D\\privé", {}).open = LocalFileSystem::OpenResult::Unreadable;
    options.digests = true;
    // Built by hand because MakeWalk() passes the fixture's own file system.
    LocalWalk walk(sink, options, cancel, {reasoned, [] {}, FrenchMonthNames(), 0});
    walk.ListLocalFolder("C:\\D");
    // ASSERT stops the test here if the list is empty, before element 0 is read.
    ASSERT_EQ(walk.UnreadableFoldersWithReasons().size(), 1u);
    EXPECT_EQ(walk.UnreadableFoldersWithReasons()[0].path, "C:\\D\\privé");
    EXPECT_EQ(walk.UnreadableFoldersWithReasons()[0].reason, "Violation de partage");
    ASSERT_EQ(walk.UnreadableFiles().size(), 1u);
    EXPECT_EQ(walk.UnreadableFiles()[0].path, "C:\\D\\verrou.db");
    EXPECT_EQ(walk.UnreadableFiles()[0].reason, "Violation de partage");
}

TEST_F(WalkFixture, AFilterLeavesOutFilesAndNeverOpensExcludedFolders) {
    files.AddFolder("C:\\D", {F::File("a.txt"), F::File("a.tmp"), F::Dir("locked"), F::Dir("Cache"), F::Dir("src"),
                              F::File("Thumbs.db")});
    // An excluded folder that cannot be read is no fault: it is not even opened.
    files.AddFolder("C:\\D\\locked", {F::File("secret.txt")}).open = LocalFileSystem::OpenResult::Unreadable;
    files.AddFolder("C:\\D\\Cache", {F::File("c.txt")});
    files.AddFolder("C:\\D\\src", {F::File("m.cpp"), F::File("m.o"), F::Dir("cache"), F::Dir("old")});
    files.AddFolder("C:\\D\\src\\cache", {F::File("x.txt")});
    files.AddFolder("C:\\D\\src\\old", {F::File("o.cpp"), F::File("o.TMP")});
    // Patterns ignore case: "cache" excludes Cache and "*.tmp" excludes o.TMP. Exclusion comes
    // first, then a file has to match one of the inclusions, which m.o does not. Folders need no
    // inclusion: src and old match neither "*.cpp" nor "*.txt" and are still entered.
    PathFilter filter;
    filter.Exclude("*.tmp");
    filter.Exclude("cache");
    filter.Exclude("locked");
    filter.Exclude("thumbs.db");
    filter.Include("*.cpp");
    filter.Include("*.txt");
    LocalWalk walk = MakeWalk();
    walk.SetFilter(&filter);
    walk.ListLocalFolder("C:\\D");
    EXPECT_EQ(sink.Paths(), (StringList{"C:\\D\\a.txt", "C:\\D\\src\\m.cpp", "C:\\D\\src\\old\\o.cpp"}));
    EXPECT_TRUE(walk.UnreadableFolders().empty());
    // Cache, locked and src\cache are missing here: the exclusion is applied before a folder is
    // opened.
    EXPECT_EQ(files.opened, (StringList{"C:\\D", "C:\\D\\src", "C:\\D\\src\\old"}));
}

TEST_F(WalkFixture, PatternsStartAtTheListedFolderWhateverItsPath) {
    // A pattern with a separator is matched below the listed folder, not against the folder's own
    // path: "D/**" excludes nothing here, "sub/**" everything below sub.
    files.AddFolder("C:\\D\\", {F::File("a"), F::Dir("sub")});
    files.AddFolder("C:\\D\\\\sub", {F::File("b")});
    PathFilter filter;
    filter.Exclude("D/**");
    LocalWalk walk = MakeWalk();
    walk.SetFilter(&filter);
    walk.ListLocalFolder("C:\\D\\");
    EXPECT_EQ(sink.Paths(), (StringList{"C:\\D\\\\a", "C:\\D\\\\sub\\b"}));

    sink.files.clear();
    // Added after SetFilter and still obeyed by the same walk, which works from the filter it
    // points to; the filter must therefore live as long as the walk uses it.
    filter.Exclude("sub/**");
    walk.ListLocalFolder("C:\\D\\");
    EXPECT_EQ(sink.Paths(), (StringList{"C:\\D\\\\a"}));
}

TEST_F(WalkFixture, FactsAlwaysAndDateTextsWhenAsked) {
    // File a lies 9.7 seconds into 2010: its facts keep second 9, its date text shows 8. File b
    // lies 1.5 seconds before 1970 and is rounded down to -2, not towards zero to -1.
    files.AddFolder("C:\\D", {F::File("a", Jan1st2010 + 9 * TicksPerSecond + 7'000'000, 42), F::Dir("s"),
                              F::File("b", 116444736000000000 - 15'000'000, 0)});
    // A size of 2 to the power 40 would not survive being held in 32 bits.
    files.AddFolder("C:\\D\\s", {F::File("c", Jan1st2010, 1LL << 40)});
    // Seconds since 1970 in UTC, the fraction of a second dropped (also before 1970).
    const std::vector<FileFacts> facts{{42, 1262304009, DatePrecision::Second},
                                       {1LL << 40, 1262304000, DatePrecision::Second},
                                       {0, -2, DatePrecision::Second}};
    Walk("C:\\D");
    EXPECT_EQ(sink.Facts(), facts);
    EXPECT_EQ(sink.DateTexts(), (StringList{"1 janvier 2010 0h 0mn 8s", "1 janvier 2010 0h 0mn 0s", "31 décembre 1969 23h 59mn 58s"}));
    sink.files.clear();
    options.dateTexts = false;   // an inventory's walk: facts without date texts
    Walk("C:\\D");
    EXPECT_EQ(sink.Facts(), facts);
    // Each file still has a date text in the sink, but an empty one.
    EXPECT_EQ(sink.DateTexts(), StringList(3, ""));
}

TEST_F(WalkFixture, KnownDigestsAreTakenInsteadOfReadingTheFiles) {
    files.AddFolder("C:\\D", {F::File("a", Jan1st2010, 5), F::Dir("s")});
    files.AddFolder("C:\\D\\s", {F::File("c", Jan1st2010, 6)});
    options.digests = true;
    const std::string known = "0123456789abcdef0123456789abcdef";
    std::vector<std::string> asked;
    LocalWalk walk = MakeWalk();
    // Called with the path below the listed folder and the facts. A digest returned is used as it
    // is; nullopt has the file read as usual.
    walk.SetKnownDigests([&](std::string_view relativePath, const FileFacts& facts) -> std::optional<std::string> {
        asked.push_back(std::string(relativePath) + " " + std::to_string(facts.size));
        if (relativePath == "s\\c") return known;
        return std::nullopt;
    });
    walk.ListLocalFolder("C:\\D");
    EXPECT_EQ(asked, (std::vector<std::string>{"a 5", "s\\c 6"}));
    // c was never read, since its digest was known; a was, having none.
    EXPECT_EQ(files.digested, (std::vector<std::string>{"C:\\D\\a"}));
    EXPECT_EQ(sink.Digests(), (StringList{"md5 of C:\\D\\a", known}));
}
