/*
 * Walks a folder tree with a stack of open folders and hands the files it takes to the sink.
 * ListLocalFolder reads the next entry of the deepest level; a folder goes through Enter, which
 * pushes a new level, and a file through AddFile, which works out its digest and date text first.
 * Links are compared by identity with the folders on the stack and those above the root, so that
 * the walk cannot circle. Failures are recorded beside the walk, which goes on with the next
 * entry.
 */
#include "listing/local_walk.h"

#include <algorithm>
#include <vector>

#include "text/name_escape.h"

namespace {

// folder + "\\" + name in one allocation of the exact size: each file's path goes on to the sink.
std::string JoinPath(const std::string& folder, const std::string& name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    path += '\\';
    path += name;
    return path;
}

// The folders that hold folder, nearest first: "C:\\a\\b" gives "C:\\a" and "C:\\", "\\\\srv\\share\\x"
// gives "\\\\srv\\share".
StringList FoldersAbove(const std::string& folder) {
    StringList above;
    std::string path = folder;
    while (!path.empty() && path.back() == '\\') path.pop_back();
    for (;;) {
        // "\\srv\share" holds three backslashes and has no folder above it; "\\srv\share\x" holds
        // four and is cut once more.
        const bool shareRoot = path.starts_with("\\\\") && std::count(path.begin(), path.end(), '\\') <= 3;
        const std::size_t cut = path.rfind('\\');
        if (shareRoot || cut == std::string::npos || cut == 0) break;
        path.resize(cut);
        // "C:" alone would mean the current folder of that drive, so the root is stored with its
        // backslash.
        if (path.back() == ':') {   // a drive's root
            above.push_back(path + '\\');
            break;
        }
        above.push_back(path);
    }
    return above;
}

}  // namespace

// One open folder of the stack. identityKnown is separate from identity because a lookup that gave
// nothing must also be remembered, not repeated.
struct LocalWalk::Level {
    std::string folder;
    std::unique_ptr<FolderReader> reader;
    std::optional<FolderIdentity> identity;
    bool identityKnown = false;
};

LocalWalk::LocalWalk(ListedFileSink& sink, const WalkOptions& options, const CancelToken& cancel, Environment environment)
    : sink_(sink), options_(options), cancel_(cancel), environment_(std::move(environment)) {}

void LocalWalk::ListLocalFolder(const std::string& folder) {
    // Depth-first with an explicit stack: a tree thousands of folders deep must not exhaust the
    // thread's stack. Each level keeps its folder's enumeration open, as a recursion would.
    std::vector<Level> levels;
    // Skips the folder and the backslash that JoinPath puts after it.
    relativePathStart_ = folder.size() + 1;
    root_ = folder;
    identitiesAboveRoot_.reset();
    // A folder that is merely Missing is not recorded, so a failed Enter alone does not mean an
    // unreadable root.
    rootUnreadable_ = !Enter(folder, levels) && !unreadableFolders_.empty();
    DirectoryEntry entry;
    while (!levels.empty()) {
        // Taken afresh on each turn: Enter may grow the vector and move its levels, which would
        // leave an older reference dangling.
        Level& level = levels.back();
        if (!level.reader->Next(entry)) {
            // Must come before the pop, which destroys level.folder. Entries delivered before the
            // error stay listed.
            if (level.reader->Failed()) RecordUnreadableFolder(level.folder);
            levels.pop_back();
            continue;
        }
        if (cancel_.Requested()) return;
        environment_.pump();
        if (entry.name == "." || entry.name == "..") continue;
        std::string path = JoinPath(level.folder, entry.name);
        // Tested before anything is recorded or opened, so an entry left out by the filter appears
        // in none of the walk's lists.
        if (!WalkTakesEntry(filter_, std::string_view(path).substr(relativePathStart_), entry.isFolder)) continue;
        if (HoldsNameEscape(entry.name)) escapedNames_.push_back(path);
        if (entry.isFolder) {
            // Only links pay for the identity lookups; an ordinary folder is entered directly.
            if (!entry.isLink || !IsOnWalkedPath(path, levels))
                Enter(path, levels);
            else
                skippedLinks_.push_back(std::move(path));
        } else if (!AddFile(std::move(path), entry)) {
            return;
        }
    }
}

bool LocalWalk::Enter(const std::string& folder, std::vector<Level>& levels) {
    LocalFileSystem::OpenResult result;
    auto reader = environment_.files.OpenFolder(folder, result);
    // LastFailure describes the latest failure, so it is read before another call to the file
    // system.
    if (result == LocalFileSystem::OpenResult::Unreadable) RecordUnreadableFolder(folder);
    if (!reader) return false;
    levels.push_back(Level{folder, std::move(reader), std::nullopt, false});
    return true;
}

// A link that leads back to a folder being walked would repeat the walk forever.
bool LocalWalk::IsOnWalkedPath(const std::string& folder, std::vector<Level>& levels) {
    const auto identity = environment_.files.Identity(folder);
    if (!identity) return false;
    for (Level& level : levels) {
        if (!level.identityKnown) {
            level.identity = environment_.files.Identity(level.folder);
            level.identityKnown = true;
        }
        // identity holds a value here, so a level whose own identity is unknown never matches.
        if (level.identity == identity) return true;
    }
    // A link to a folder above the root would come back down to the root and list it again.
    const auto& above = IdentitiesAboveRoot();
    return std::find(above.begin(), above.end(), *identity) != above.end();
}

const std::vector<FolderIdentity>& LocalWalk::IdentitiesAboveRoot() {
    // Looked up once per walk, and only when a link matches no level of the stack.
    if (!identitiesAboveRoot_) {
        identitiesAboveRoot_.emplace();
        for (const auto& folder : FoldersAbove(root_))
            if (const auto identity = environment_.files.Identity(folder)) identitiesAboveRoot_->push_back(*identity);
    }
    return *identitiesAboveRoot_;
}

void LocalWalk::RecordUnreadableFolder(const std::string& folder) {
    unreadableFolders_.push_back({folder, environment_.files.LastFailure()});
}

StringList LocalWalk::UnreadableFolders() const {
    StringList folders;
    for (const auto& folder : unreadableFolders_) folders.push_back(folder.path);
    return folders;
}

// Hands the file to the sink; false when a cancel came during the digest of a large file.
bool LocalWalk::AddFile(std::string path, const DirectoryEntry& entry) {
    ListedFile file{{}, {}, {}, {entry.size, SecondsSince1970FromTicks(entry.lastWriteUtc), DatePrecision::Second}};
    if (options_.digests) {
        std::optional<std::string> digest = Digest(path, file.facts);
        // An abandoned digest leaves the file out altogether instead of handing it over without
        // one.
        if (!digest) return false;
        if (*digest == UnreadableDigest) unreadableFiles_.push_back({path, environment_.files.LastFailure()});
        file.digest = std::move(*digest);
    }
    if (options_.dateTexts) file.dateText = FileDateText(entry.lastWriteUtc, environment_.utcToLocalTicks, environment_.months);
    // Moved only now, since the digest and the record of an unreadable file still needed the path.
    file.path = std::move(path);
    sink_.Add(std::move(file));
    return true;
}

std::optional<std::string> LocalWalk::Digest(const std::string& path, const FileFacts& facts) {
    // The facts go along so that the callback can refuse a digest when size or date differ;
    // without an answer the file is read.
    if (knownDigest_) {
        const std::string_view relativePath = std::string_view(path).substr(relativePathStart_);
        if (std::optional<std::string> known = knownDigest_(relativePath, facts)) return known;
    }
    // Messages run before the test, so a cancel that they bring stops the digest at this very
    // piece.
    return environment_.files.DigestHex(path, [this] {
        environment_.pump();
        return !cancel_.Requested();
    });
}
