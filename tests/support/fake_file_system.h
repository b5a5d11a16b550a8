// An in-memory file system for the walk, with the faults a real one can show.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "listing/local_walk.h"

// Serves a walk from a map of folders that the test fills beforehand. Opening a folder and asking
// its identity look its path up in that map by exact text, while a digest is made from the path
// alone, whether or not the map knows it. The calls leave a trail in public members, which the
// test reads afterwards.
class FakeFileSystem : public LocalFileSystem {
public:
    struct Folder {
        std::vector<DirectoryEntry> entries;
        OpenResult open = OpenResult::Opened;
        bool failsAfterEntries = false;   // the enumeration breaks after delivering its entries
        // Left empty, Identity answers as it does for a path that is not in the map.
        std::optional<FolderIdentity> identity;
    };

    static DirectoryEntry File(const std::string& name, std::int64_t ticks = 0, std::int64_t size = 0) {
        return {name, false, false, ticks, size};
    }
    static DirectoryEntry Dir(const std::string& name) { return {name, true, false, 0}; }
    static DirectoryEntry Link(const std::string& name) { return {name, true, true, 0}; }

    // A folder with "." and ".." first, as the system delivers them.
    Folder& AddFolder(const std::string& path, std::vector<DirectoryEntry> entries) {
        entries.insert(entries.begin(), {Dir("."), Dir("..")});
        // A second call for the same path replaces the entries but keeps the faults and identity
        // set before. The reference given back stays good while other folders are added, since a
        // std::map does not move its elements.
        Folder& folder = folders[path];
        folder.entries = std::move(entries);
        return folder;
    }

    std::unique_ptr<FolderReader> OpenFolder(const std::string& path, OpenResult& result) override {
        // Noted before the lookup, so missing and refused folders are listed too.
        opened.push_back(path);
        auto found = folders.find(path);
        result = found == folders.end() ? OpenResult::Missing : found->second.open;
        if (result != OpenResult::Opened) return nullptr;
        return std::make_unique<Reader>(found->second);
    }

    std::optional<FolderIdentity> Identity(const std::string& path) override {
        ++identityQueries;
        auto found = folders.find(path);
        return found == folders.end() ? std::nullopt : found->second.identity;
    }

    std::optional<std::string> DigestHex(const std::string& path, const std::function<bool()>& keepGoing) override {
        // With piecesPerDigest at 3 and a second answer of false, the digest ends after two calls
        // and the path stays out of digested. At 0, keepGoing is not asked.
        for (int i = 0; i < piecesPerDigest; ++i)
            if (!keepGoing()) return std::nullopt;
        digested.push_back(path);
        return "md5 of " + path;
    }

    std::map<std::string, Folder> folders;
    std::vector<std::string> opened;
    std::vector<std::string> digested;   // the files whose content was read
    int identityQueries = 0;
    int piecesPerDigest = 0;   // how often a digest calls keepGoing, as a large file would

private:
    class Reader : public FolderReader {
    public:
        explicit Reader(const Folder& folder) : folder_(folder) {}
        bool Next(DirectoryEntry& entry) override {
            if (next_ == folder_.entries.size()) return false;
            entry = folder_.entries[next_++];
            return true;
        }
        bool Failed() const override { return folder_.failsAfterEntries; }

    private:
        // Refers to the folder in the map, which must stay there as long as the reader is used.
        const Folder& folder_;
        std::size_t next_ = 0;
    };
};
