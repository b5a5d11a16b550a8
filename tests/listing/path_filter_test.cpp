#include "listing/path_filter.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
    const char* pattern;
    const char* path;
    bool matches;
};

// Whether an exclusion of pattern leaves out the file at path.
bool Excludes(const char* pattern, const char* path) {
    PathFilter filter;
    filter.Exclude(pattern);
    return !filter.KeepsFile(path);
}

}  // namespace

TEST(PathFilter, PatternsAgainstPaths) {
    const MatchCase cases[] = {
        // A name at any depth.
        {"*.tmp", "a.tmp", true},
        {"*.tmp", "x\\y\\a.tmp", true},
        {"*.tmp", "a.tmp.txt", false},
        {"*.tmp", ".tmp", true},
        {"Thumbs.db", "photos/2008/Thumbs.db", true},
        {"Thumbs.db", "photos/2008/Thumbs.dbx", false},
        {"node_modules", "app\\node_modules", true},
        {"node_modules", "app\\node_modules2", false},
        // "*" stays within a name.
        {"a*", "a\\b", false},
        {"a*", "ab", true},
        {"src/*.o", "src\\x\\y.o", false},
        {"src/*.o", "src\\y.o", true},
        {"*a*b*c", "xaybzc", true},
        {"*a*b*c", "xaybzcd", false},
        {"*", "n'importe quoi", true},
        // "?" is one character, an accented one too, however many bytes it takes.
        {"?.txt", "é.txt", true},
        {"?.txt", "ab.txt", false},
        {"?.txt", ".txt", false},
        {"??", "€", false},
        // Both separators, in the pattern and in the path; doubled or outer ones count once.
        {"docs/old", "docs\\old", true},
        {"docs\\old", "docs/old", true},
        {"/docs//old/", "docs\\old", true},
        // A pattern with a separator starts at the listed folder.
        {"docs/old", "x\\docs\\old", false},
        {"docs/*", "docs\\a.txt", true},
        {"docs/*", "docs\\sub\\a.txt", false},
        // "**": any number of folders, none included.
        {"**/old", "old", true},
        {"**/old", "a\\b\\old", true},
        {"docs/**", "docs\\a\\b\\c.txt", true},
        {"docs/**", "docs", true},
        {"docs/**", "docsx\\a", false},
        {"a/**/z.txt", "a\\z.txt", true},
        {"a/**/z.txt", "a\\b\\c\\z.txt", true},
        {"a/**/z.txt", "b\\a\\z.txt", false},
        {"**/b/**/d", "a\\b\\c\\b\\x\\d", true},
        {"**/b/**/d", "a\\b\\c\\d\\e", false},
        // Letters of any case, accented ones included; other characters as they are.
        {"THUMBS.DB", "thumbs.db", true},
        {"été/*", "ÉTÉ\\x", true},
        {"ÀÇÈÑÖÙÞ", "àçèñöùþ", true},
        {"Œuvres", "œuvres", true},
        {"ŸŠŽ", "ÿšž", true},
        {"×", "÷", false},
        {"ß", "SS", false},
        {"Ω", "ω", false},
        // Bytes that are no UTF-8 (a Windows-1252 name) match themselves only, each its own character.
        {"\xE9t\xE9", "\xE9t\xE9", true},
        {"\xE9t\xE9", "\xC9t\xC9", false},
        {"?t?", "\xE9t\xE9", true},
        {"\xE9t\xE9", "ét\xE9", false},
    };
    for (const auto& [pattern, path, matches] : cases)
        EXPECT_EQ(Excludes(pattern, path), matches) << pattern << " against " << path;
}

TEST(PathFilter, FilesAreKeptWhenSomeInclusionAndNoExclusionMatches) {
    PathFilter filter;
    EXPECT_TRUE(filter.Empty());
    EXPECT_TRUE(filter.KeepsFile("a\\b.tmp"));
    EXPECT_FALSE(filter.ExcludesFolder("a"));

    filter.Include("*.jpg");
    filter.Include("docs/**");
    filter.Exclude("*brouillon*");
    filter.Exclude("cache");
    EXPECT_FALSE(filter.Empty());
    const std::pair<const char*, bool> files[] = {
        {"photo.JPG", true},        {"2008\\noël.jpg", true},       {"notes.txt", false},
        {"docs\\notes.txt", true},  {"docs\\a\\b\\c.pdf", true},    {"docs\\brouillon.txt", false},
        {"brouillon.jpg", false},   {"cache.jpg", true},
    };
    for (const auto& [path, kept] : files) EXPECT_EQ(filter.KeepsFile(path), kept) << path;

    // Folders: only exclusions keep them out; inclusions select files, not folders.
    const std::pair<const char*, bool> folders[] = {
        {"cache", true}, {"x\\Cache", true}, {"cache2", false}, {"brouillons", true}, {"docs", false}, {"photos", false},
    };
    for (const auto& [path, excluded] : folders) EXPECT_EQ(filter.ExcludesFolder(path), excluded) << path;
}

// What every walk asks: a folder is entered unless excluded (an inclusion never keeps one out), a
// file listed when kept; without a filter, or with an empty one, everything.
TEST(PathFilter, WhatAWalkTakes) {
    PathFilter empty, filter;
    filter.Include("*.jpg");
    filter.Exclude("cache");
    const struct {
        const char* path;
        bool isFolder, taken;
    } cases[] = {
        {"cache", true, false}, {"photos", true, true}, {"photos\\a.jpg", false, true}, {"notes.txt", false, false},
        {"cache", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WalkTakesEntry(&filter, c.path, c.isFolder), c.taken) << c.path;
        EXPECT_TRUE(WalkTakesEntry(nullptr, c.path, c.isFolder)) << c.path;
        EXPECT_TRUE(WalkTakesEntry(&empty, c.path, c.isFolder)) << c.path;
    }
}

TEST(PathFilter, FaultsOfPatterns) {
    const std::pair<const char*, PathPatternFault> cases[] = {
        {"", PathPatternFault::Empty},
        {"  ", PathPatternFault::Empty},
        {"/", PathPatternFault::Empty},
        {"\\\\", PathPatternFault::Empty},
        {"**", PathPatternFault::MatchesEverything},
        {"**\\**", PathPatternFault::MatchesEverything},
        {"*", PathPatternFault::MatchesEveryName},
        {" * ", PathPatternFault::MatchesEveryName},
        // Paths below the listed folder have no drive, no leading separator and no "." first.
        {"/**/", PathPatternFault::NeverMatches},
        {"C:\\Archives\\*.tmp", PathPatternFault::NeverMatches},
        {"d:*.tmp", PathPatternFault::NeverMatches},
        {"\\docs\\*.pdf", PathPatternFault::NeverMatches},
        {"/docs", PathPatternFault::NeverMatches},
        {".\\cache", PathPatternFault::NeverMatches},
        {"./cache", PathPatternFault::NeverMatches},
        {".cache", PathPatternFault::None},
        {"*.tmp", PathPatternFault::None},
        {"**/*", PathPatternFault::None},
        {"a/**", PathPatternFault::None},
        {"***", PathPatternFault::None},
    };
    for (const auto& [pattern, fault] : cases) EXPECT_EQ(FaultOfPathPattern(pattern), fault) << "«" << pattern << "»";
}
