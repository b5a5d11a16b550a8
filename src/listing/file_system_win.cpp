#include "listing/file_system_win.h"

#include <windows.h>

#include "listing/md5_api_win.h"
#include "win/locale_info.h"
#include "win/system_error.h"
#include "win/system_paths.h"
#include "win/text_encoding.h"

namespace {

std::int64_t Ticks(const FILETIME& t) {
    const std::uint64_t ticks = (std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    return ticks > std::uint64_t(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(ticks);
}

class Win32FolderReader : public FolderReader {
public:
    Win32FolderReader(HANDLE find, const WIN32_FIND_DATAW& first, std::string& failure)
        : find_(find), data_(first), failure_(failure) {}
    ~Win32FolderReader() override { FindClose(find_); }

    bool Next(DirectoryEntry& entry) override {
        if (!pending_) {
            if (!FindNextFileW(find_, &data_)) {
                const DWORD error = GetLastError();
                failed_ = error != ERROR_NO_MORE_FILES;
                if (failed_) failure_ = SystemErrorText(error);
                return false;
            }
        }
        pending_ = false;
        WideToUtf8(data_.cFileName, wcslen(data_.cFileName), entry.name);
        entry.isFolder = (data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.isLink = (data_.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entry.lastWriteUtc = Ticks(data_.ftLastWriteTime);
        entry.size = static_cast<std::int64_t>((std::uint64_t(data_.nFileSizeHigh) << 32) | data_.nFileSizeLow);
        return true;
    }

    bool Failed() const override { return failed_; }

private:
    HANDLE find_;
    WIN32_FIND_DATAW data_;
    bool pending_ = true;   // the entry that opening the enumeration delivered
    bool failed_ = false;
    std::string& failure_;  // the file system's last failure
};

bool MeansMissing(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:   // no entry at all
    case ERROR_NO_MORE_FILES:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:        // not a folder
    case ERROR_INVALID_NAME:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::wstring Win32FileSystem::SystemPathOf(const std::string& path) {
    if (!lastPath_.empty() && path.size() > lastPath_.size() && path.starts_with(lastPath_) &&
        path[lastPath_.size()] == '\\') {
        // A path below the last one: only its new components need converting. A doubled "\"
        // (below a drive root, or a folder given with a trailing "\") is written once.
        std::size_t rest = lastPath_.size();
        while (rest < path.size() && path[rest] == '\\') ++rest;
        std::wstring system = lastSystemPath_;
        if (system.back() != L'\\') system += L'\\';
        system += Utf8ToWide(std::string_view(path).substr(rest));
        return system;
    }
    return SystemPath(path);
}

std::unique_ptr<FolderReader> Win32FileSystem::OpenFolder(const std::string& folder, OpenResult& result) {
    std::wstring system = SystemPathOf(folder);
    if (system.empty()) {   // no path at all names no folder
        result = OpenResult::Missing;
        return nullptr;
    }
    lastPath_ = folder;
    lastSystemPath_ = system;
    if (system.back() != L'\\') system += L'\\';
    system += L'*';
    WIN32_FIND_DATAW first;
    HANDLE find = FindFirstFileExW(system.c_str(), FindExInfoBasic, &first, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        result = MeansMissing(error) ? OpenResult::Missing : OpenResult::Unreadable;
        lastFailure_ = SystemErrorText(error);
        return nullptr;
    }
    result = OpenResult::Opened;
    return std::make_unique<Win32FolderReader>(find, first, lastFailure_);
}

std::optional<FolderIdentity> Win32FileSystem::Identity(const std::string& folder) {
    HANDLE handle = CreateFileW(SystemPath(folder).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known) return std::nullopt;
    return FolderIdentity{info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<std::string> Win32FileSystem::DigestHex(const std::string& path, const std::function<bool()>& keepGoing) {
    return FileDigestHex(SystemPathOf(path), keepGoing, &lastFailure_);
}

LocalWalk MakeLocalWalk(ListedFileSink& sink, const WalkOptions& options, const CancelToken& cancel, Win32FileSystem& files,
                        std::function<void()> pump) {
    return LocalWalk(sink, options, cancel, {files, std::move(pump), UserMonthNames(), CurrentUtcToLocalTicks()});
}
