// The name patterns that keep files out of a listing or select the files it keeps.
//
// A pattern is matched against a path relative to the listed folder, "\" and "/" both separating
// folders: "*" stands for any run of characters within a name, "?" for one character, "**" (a whole
// name of the pattern) for any number of folders. A pattern without a separator matches a name at
// any depth ("*.tmp", "Thumbs.db", "node_modules"); one with a separator matches the whole relative
// path ("build/*.o", "**/cache/**"). Letters match whatever their case, as Windows names do, for
// the letters of Windows-1252, the code page of French systems: A to Z, À to Þ (except ×), Œ, Š, Ž
// and Ÿ match their small letters. Bytes that are not UTF-8 match only themselves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What makes a pattern unusable.
enum class PathPatternFault {
    None,
    Empty,              // no name at all: "", spaces, separators alone
    MatchesEverything,  // "**" alone: as an inclusion it selects nothing
    MatchesEveryName,   // "*" alone: as an exclusion it leaves nothing
    NeverMatches,       // a drive ("C:..."), an absolute path ("\\x", "/x") or "./x": paths below the folder have none
};
PathPatternFault FaultOfPathPattern(std::string_view pattern);

class PathFilter {
public:
    // Patterns with a fault are for the caller to refuse; an empty one here matches nothing.
    void Exclude(std::string_view pattern);
    void Include(std::string_view pattern);

    // Without any pattern every file is kept and every folder entered.
    bool Empty() const { return excluded_.empty() && included_.empty(); }

    // relativePath: below the listed folder, without a leading separator.
    // A folder that an exclusion matches is not entered at all.
    bool ExcludesFolder(std::string_view relativePath) const;
    // A file is kept when some inclusion matches it (or there is none) and no exclusion does. Its
    // own path only: the folders above it are the walk's to leave out with ExcludesFolder.
    bool KeepsFile(std::string_view relativePath) const;

    // One name of a pattern, folded: "**" is no characters with anyFolders set.
    struct Name {
        std::u32string characters;
        bool anyFolders = false;
    };
    using Pattern = std::vector<Name>;

private:
    void Add(std::vector<Pattern>& patterns, Pattern pattern);
    bool AnyMatches(const std::vector<Pattern>& patterns, std::string_view relativePath, Name& ownName) const;

    std::vector<Pattern> excluded_;
    std::vector<Pattern> included_;
    bool namesOnly_ = true;   // every pattern names one name at any depth
};

// Whether a walk takes an entry: a folder is entered unless an exclusion matches it, a file is
// listed when the filter keeps it. relativePath as for ExcludesFolder. Without a filter (none, or
// an empty one), every entry.
bool WalkTakesEntry(const PathFilter* filter, std::string_view relativePath, bool isFolder);
