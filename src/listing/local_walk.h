// The recursive walk of a local folder: depth-first, in the order in which the file system
// delivers each folder's entries, each file handed to a sink as it is found, letting the user
// interface run between entries. The walk keeps nothing of a file once the sink has it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "listing/listed_file.h"
#include "listing/digest_text.h"
#include "listing/listing_date.h"
#include "listing/path_filter.h"
#include "text/strings.h"

struct DirectoryEntry {
    std::string name;               // UTF-8, escaped where UTF-8 cannot hold it exactly (text/name_escape.h)
    bool isFolder = false;
    bool isLink = false;            // a junction or symbolic link
    std::int64_t lastWriteUtc = 0;  // file-time ticks
    std::int64_t size = 0;          // bytes; files only
};

// A folder or file that exists but could not be read, and why (French, from the system).
struct UnreadableFolder {
    std::string path;
    std::string reason;
};
using UnreadableFile = UnreadableFolder;

struct FolderIdentity {
    std::uint64_t volume = 0;
    std::uint64_t fileId = 0;
    bool operator==(const FolderIdentity&) const = default;
};

// The entries of one folder, "." and ".." included, as the file system delivers them.
class FolderReader {
public:
    virtual ~FolderReader() = default;
    virtual bool Next(DirectoryEntry& entry) = 0;
    // After Next gave false: whether the enumeration stopped on an error instead of at its end.
    virtual bool Failed() const = 0;
};

// What the walk needs of the file system. Paths are UTF-8, in the listing's own form.
class LocalFileSystem {
public:
    enum class OpenResult { Opened, Missing, Unreadable };

    virtual ~LocalFileSystem() = default;
    // Missing: no such folder, not a folder, or no entry at all. Unreadable: it exists but cannot be read.
    virtual std::unique_ptr<FolderReader> OpenFolder(const std::string& folder, OpenResult& result) = 0;
    virtual std::optional<FolderIdentity> Identity(const std::string& folder) = 0;
    // The 32-digit MD5 text of a file, UnreadableDigest when it cannot be read, or nothing when
    // keepGoing (called between large pieces of a file) asked to abandon the work.
    virtual std::optional<std::string> DigestHex(const std::string& path, const std::function<bool()>& keepGoing) = 0;
    // Why the last OpenFolder was Unreadable, the last enumeration Failed, or the last digest was
    // UnreadableDigest; empty when the system said nothing.
    virtual std::string LastFailure() const { return {}; }
    // A file that folders never show from now on, wherever they hold it: the same file (by its
    // identity in the file system), not its name. The program's own files (a run's output, its
    // temporary files, the inventory that it reads) are not the tree's. By default none is left out.
    virtual void LeaveOut(const std::string& /*path*/) {}
};

class LocalWalk {
public:
    struct Environment {
        LocalFileSystem& files;
        std::function<void()> pump;      // lets pending user-interface messages run
        MonthNames months;               // of the user's locale
        std::int64_t utcToLocalTicks;    // the time-zone offset in force when the walk began
    };

    // sink takes the files; options say what each file gets beside its path and facts; cancel
    // stops the walk. The three must outlive the walk.
    LocalWalk(ListedFileSink& sink, const WalkOptions& options, const CancelToken& cancel, Environment environment);

    // Hands every file below folder to the sink: its path (folder, "\" and the path below it), its
    // facts, its date text with options.dateTexts and its digest with options.digests. Stops when
    // cancel is requested, tested before each entry (and between pieces of a large file's digest,
    // which leaves that file out). Folders that exist but cannot be read are skipped and recorded.
    void ListLocalFolder(const std::string& folder);

    // The folders that exist but could not be read (in full), in walk order.
    StringList UnreadableFolders() const;
    const std::vector<UnreadableFolder>& UnreadableFoldersWithReasons() const { return unreadableFolders_; }
    // With options.digests: the files whose digest is UnreadableDigest, in walk order.
    const std::vector<UnreadableFile>& UnreadableFiles() const { return unreadableFiles_; }
    // Links to a folder being walked or above the listed one: not entered, which would list a tree
    // again (or for ever).
    const StringList& SkippedLinks() const { return skippedLinks_; }
    // The files and folders whose names are written with escapes (text/name_escape.h), in walk order.
    const StringList& EscapedNames() const { return escapedNames_; }
    // Whether the listed folder itself exists but could not be opened (then first of UnreadableFolders).
    bool RootUnreadable() const { return rootUnreadable_; }

    // Files that filter does not keep are left out, and folders that it excludes are not opened at
    // all (so they cannot be unreadable); paths are matched below the listed folder. The filter
    // must outlive the walk. Without one (or with an empty one), every file is listed.
    void SetFilter(const PathFilter* filter) { filter_ = filter && !filter->Empty() ? filter : nullptr; }

    // With options.digests, a file for which knownDigest gives a digest (from its path below the
    // listed folder and its facts) takes that digest instead of being read: a nightly inventory
    // of an unchanged tree reads no file. Nothing means the file is read.
    using KnownDigest = std::function<std::optional<std::string>(std::string_view relativePath, const FileFacts& facts)>;
    void SetKnownDigests(KnownDigest knownDigest) { knownDigest_ = std::move(knownDigest); }

private:
    struct Level;
    bool Enter(const std::string& folder, std::vector<Level>& levels);
    bool IsOnWalkedPath(const std::string& folder, std::vector<Level>& levels);
    void RecordUnreadableFolder(const std::string& folder);
    const std::vector<FolderIdentity>& IdentitiesAboveRoot();
    bool AddFile(std::string path, const DirectoryEntry& entry);
    std::optional<std::string> Digest(const std::string& path, const FileFacts& facts);

    ListedFileSink& sink_;
    WalkOptions options_;
    const CancelToken& cancel_;
    Environment environment_;
    std::vector<UnreadableFolder> unreadableFolders_;
    std::vector<UnreadableFile> unreadableFiles_;
    StringList skippedLinks_;
    StringList escapedNames_;
    std::string root_;
    bool rootUnreadable_ = false;
    std::optional<std::vector<FolderIdentity>> identitiesAboveRoot_;   // found at the first link
    const PathFilter* filter_ = nullptr;
    KnownDigest knownDigest_;
    std::size_t relativePathStart_ = 0;   // where a file's path below the listed folder starts
};
