#include "listing/path_filter.h"

#include "text/strings.h"
#include "text/utf8.h"

namespace {

// The wildcards, and the bytes that start no UTF-8 character, as values beyond every code point.
constexpr char32_t AnyRun = 0x200000;   // "*"
constexpr char32_t AnyOne = 0x200001;   // "?"
constexpr char32_t StrayByte = 0x110000;

char32_t Folded(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    switch (c) {
    case 0x152: return 0x153;   // Œ œ
    case 0x160: return 0x161;   // Š š
    case 0x17D: return 0x17E;   // Ž ž
    case 0x178: return 0xFF;    // Ÿ ÿ
    default: return c;
    }
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Appends the character at text[at], folded, to name; its length in bytes. In a pattern, "*" and
// "?" become the wildcards.
std::size_t AppendFolded(std::u32string& name, std::string_view text, std::size_t at, bool pattern) {
    const DecodedCharacter decoded = DecodeCharacter(text, at);
    char32_t c = Folded(decoded.codePoint);
    if (decoded.codePoint == 0xFFFD && decoded.length == 1) c = StrayByte + static_cast<unsigned char>(text[at]);
    if (pattern && c == U'*') c = AnyRun;
    if (pattern && c == U'?') c = AnyOne;
    name += c;
    return decoded.length;
}

// The names of a path or a pattern, folded; empty names (doubled or outer separators) are dropped.
// In a pattern, "*" and "?" become the wildcards.
std::vector<PathFilter::Name> FoldedNames(std::string_view text, bool pattern) {
    std::vector<PathFilter::Name> names(1);
    for (std::size_t at = 0; at < text.size();) {
        if (IsSeparator(text[at])) {
            if (!names.back().characters.empty()) names.emplace_back();
            ++at;
            continue;
        }
        at += AppendFolded(names.back().characters, text, at, pattern);
    }
    if (names.back().characters.empty()) names.pop_back();
    if (pattern)
        for (PathFilter::Name& name : names) name.anyFolders = name.characters == std::u32string{AnyRun, AnyRun};
    return names;
}

// Matches items against a pattern in which some elements stand for any run of items: the names
// of a name pattern ("*" any run of characters) and the folders of a path pattern ("**").
// Greedy, going back to the last run only: the time is bounded by the product of the lengths.
template <typename Pattern, typename Items, typename IsRun, typename Matches>
bool MatchesWithRuns(const Pattern& pattern, const Items& items, IsRun isRun, Matches matches) {
    std::size_t p = 0, i = 0;
    std::size_t runP = std::string::npos, runI = 0;
    while (i < items.size()) {
        if (p < pattern.size() && isRun(pattern[p])) {
            runP = p++;
            runI = i;
        } else if (p < pattern.size() && matches(pattern[p], items[i])) {
            ++p;
            ++i;
        } else if (runP != std::string::npos) {
            p = runP + 1;
            i = ++runI;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && isRun(pattern[p])) ++p;
    return p == pattern.size();
}

bool NameMatches(const PathFilter::Name& pattern, const PathFilter::Name& name) {
    return MatchesWithRuns(
        pattern.characters, name.characters, [](char32_t c) { return c == AnyRun; },
        [](char32_t p, char32_t c) { return p == AnyOne || p == c; });
}

bool PathMatches(const PathFilter::Pattern& pattern, const std::vector<PathFilter::Name>& path) {
    return MatchesWithRuns(
        pattern, path, [](const PathFilter::Name& name) { return name.anyFolders; }, NameMatches);
}

bool AnyMatches(const std::vector<PathFilter::Pattern>& patterns, const std::vector<PathFilter::Name>& path) {
    for (const PathFilter::Pattern& pattern : patterns)
        if (PathMatches(pattern, path)) return true;
    return false;
}

// A pattern without a separator is a name at any depth: "**" goes before it.
PathFilter::Pattern Compiled(std::string_view pattern) {
    PathFilter::Pattern names = FoldedNames(pattern, true);
    bool hasSeparator = false;
    for (const char c : pattern) hasSeparator = hasSeparator || IsSeparator(c);
    if (!hasSeparator && !names.empty()) names.insert(names.begin(), PathFilter::Name{{}, true});
    return names;
}

// A pattern that names one name at any depth ("**" and one name): only an entry's own name counts.
bool IsNameAtAnyDepth(const PathFilter::Pattern& pattern) {
    return pattern.size() == 2 && pattern[0].anyFolders && !pattern[1].anyFolders;
}

// The last name of a path: the entry's own.
std::string_view LastName(std::string_view path) {
    while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
    std::size_t start = path.size();
    while (start > 0 && !IsSeparator(path[start - 1])) --start;
    return path.substr(start);
}

}  // namespace

PathPatternFault FaultOfPathPattern(std::string_view pattern) {
    const std::string_view trimmed = Trimmed(pattern);
    const PathFilter::Pattern names = FoldedNames(trimmed, true);
    if (names.empty()) return PathPatternFault::Empty;
    const bool drive = trimmed.size() >= 2 && trimmed[1] == ':' &&
                       ((trimmed[0] >= 'A' && trimmed[0] <= 'Z') || (trimmed[0] >= 'a' && trimmed[0] <= 'z'));
    const bool fromHere = trimmed.size() >= 2 && trimmed[0] == '.' && IsSeparator(trimmed[1]);
    if (drive || fromHere || IsSeparator(trimmed.front())) return PathPatternFault::NeverMatches;
    if (trimmed == "*") return PathPatternFault::MatchesEveryName;
    for (const PathFilter::Name& name : names)
        if (!name.anyFolders) return PathPatternFault::None;
    return PathPatternFault::MatchesEverything;
}

void PathFilter::Exclude(std::string_view pattern) { Add(excluded_, Compiled(pattern)); }

void PathFilter::Include(std::string_view pattern) { Add(included_, Compiled(pattern)); }

void PathFilter::Add(std::vector<Pattern>& patterns, Pattern pattern) {
    namesOnly_ = namesOnly_ && IsNameAtAnyDepth(pattern);
    patterns.push_back(std::move(pattern));
}

// With patterns of names only, the entry's own name is all that is read, folded once: a walk pays
// for one name per entry, not for its whole path.
bool PathFilter::AnyMatches(const std::vector<Pattern>& patterns, std::string_view relativePath, Name& ownName) const {
    if (!namesOnly_) return ::AnyMatches(patterns, FoldedNames(relativePath, false));
    if (ownName.characters.empty()) {
        const std::string_view name = LastName(relativePath);
        ownName.characters.reserve(name.size());
        for (std::size_t at = 0; at < name.size();) at += AppendFolded(ownName.characters, name, at, false);
    }
    for (const Pattern& pattern : patterns)
        if (NameMatches(pattern[1], ownName)) return true;
    return false;
}

bool PathFilter::ExcludesFolder(std::string_view relativePath) const {
    Name ownName;
    return !excluded_.empty() && AnyMatches(excluded_, relativePath, ownName);
}

bool PathFilter::KeepsFile(std::string_view relativePath) const {
    Name ownName;
    return (included_.empty() || AnyMatches(included_, relativePath, ownName)) &&
           !AnyMatches(excluded_, relativePath, ownName);
}

bool WalkTakesEntry(const PathFilter* filter, std::string_view relativePath, bool isFolder) {
    if (!filter || filter->Empty()) return true;
    return isFolder ? !filter->ExcludesFolder(relativePath) : filter->KeepsFile(relativePath);
}
