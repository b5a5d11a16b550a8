// The local walk's view of the real file system, through the W functions, so every name and every
// path length works.
#pragma once

#include <string>
#include <vector>

#include "listing/local_walk.h"

class Win32FileSystem : public LocalFileSystem {
public:
    std::unique_ptr<FolderReader> OpenFolder(const std::string& folder, OpenResult& result) override;
    std::optional<FolderIdentity> Identity(const std::string& folder) override;
    std::optional<std::string> DigestHex(const std::string& path, const std::function<bool()>& keepGoing) override;
    std::string LastFailure() const override { return lastFailure_; }
    // A file is left out when an entry's name is one of the left-out file's names (the one given
    // in path and the file's long one), letter case ignored, and the entry is that same file (its
    // volume and file index). So it is left out wherever it lies (below a link, through another
    // drive letter), while the walk of others pays a comparison of names, never an opening.
    void LeaveOut(const std::string& path) override;

    struct LeftOutFile {
        std::wstring systemPath;
        std::vector<std::wstring> names;
    };

private:
    std::wstring SystemPathOf(const std::string& path);
    bool NamedByIdentity(const std::string& path);

    // The last folder converted: the paths of a walk mostly extend it.
    std::string lastPath_;
    std::wstring lastSystemPath_;
    std::string lastFailure_;
    std::vector<LeftOutFile> leftOut_;
};

// Walks a local folder with the real file system, the user's month names and the time-zone
// offset in force now (sink, options and cancel as LocalWalk takes them).
LocalWalk MakeLocalWalk(ListedFileSink& sink, const WalkOptions& options, const CancelToken& cancel, Win32FileSystem& files,
                        std::function<void()> pump);
