#include "listing/file_system_win.h"

#include <windows.h>

#include "listing/md5_api_win.h"
#include "win/file_time.h"
#include "win/handles.h"
#include "win/locale_info.h"
#include "win/system_error.h"
#include "win/system_paths.h"
#include "win/text_encoding.h"

namespace {

using LeftOutFiles = std::vector<Win32FileSystem::LeftOutFile>;

std::optional<FolderIdentity> IdentityOf(const std::wstring& systemPath) {
    const UniqueHandle handle(CreateFileW(systemPath.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!handle || !GetFileInformationByHandle(handle.Get(), &info)) return std::nullopt;
    return FolderIdentity{info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool SameNameIgnoringCase(const std::wstring& name, const wchar_t* entry, std::size_t length) {
    return name.size() == length && CompareStringOrdinal(name.data(), static_cast<int>(length), entry,
                                                         static_cast<int>(length), TRUE) == CSTR_EQUAL;
}

class Win32FolderReader : public FolderReader {
public:
    Win32FolderReader(UniqueFindHandle find, const WIN32_FIND_DATAW& first, std::string& failure, std::wstring folder,
                      const LeftOutFiles& leftOut)
        : find_(std::move(find)), data_(first), failure_(failure), folder_(std::move(folder)), leftOut_(leftOut) {}

    bool Next(DirectoryEntry& entry) override {
        std::size_t length;
        do {
            if (!pending_ && !FindNextFileW(find_.Get(), &data_)) {
                const DWORD error = GetLastError();
                failed_ = error != ERROR_NO_MORE_FILES;
                if (failed_) failure_ = SystemErrorText(error);
                return false;
            }
            pending_ = false;
            length = wcslen(data_.cFileName);
        } while (IsLeftOut(length));
        WideToUtf8(data_.cFileName, length, entry.name);
        entry.isFolder = (data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.isLink = (data_.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entry.lastWriteUtc = TicksOf(data_.ftLastWriteTime);
        entry.size = static_cast<std::int64_t>((std::uint64_t(data_.nFileSizeHigh) << 32) | data_.nFileSizeLow);
        return true;
    }

    bool Failed() const override { return failed_; }

private:
    bool IsLeftOut(std::size_t length) const {
        if (leftOut_.empty() || (data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
        for (const auto& file : leftOut_) {
            for (const auto& name : file.names) {
                if (!SameNameIgnoringCase(name, data_.cFileName, length)) continue;
                const auto identity = IdentityOf(folder_ + data_.cFileName);
                if (identity && identity == IdentityOf(file.systemPath)) return true;
            }
        }
        return false;
    }

    UniqueFindHandle find_;
    WIN32_FIND_DATAW data_;
    bool pending_ = true;   // the entry that opening the enumeration delivered
    bool failed_ = false;
    std::string& failure_;  // the file system's last failure
    std::wstring folder_;   // the system's path of the folder, with its final "\"
    const LeftOutFiles& leftOut_;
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
    std::wstring pattern = system + L'*';
    WIN32_FIND_DATAW first;
    UniqueFindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &first, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
    if (!find.Valid()) {
        const DWORD error = GetLastError();
        result = MeansMissing(error) ? OpenResult::Missing : OpenResult::Unreadable;
        lastFailure_ = SystemErrorText(error);
        return nullptr;
    }
    result = OpenResult::Opened;
    return std::make_unique<Win32FolderReader>(std::move(find), first, lastFailure_, std::move(system), leftOut_);
}

std::optional<FolderIdentity> Win32FileSystem::Identity(const std::string& folder) { return IdentityOf(SystemPath(folder)); }

void Win32FileSystem::LeaveOut(const std::string& path) {
    LeftOutFile file{SystemPath(path), {}};
    const auto nameOf = [](const std::wstring& full) { return full.substr(full.find_last_of(L'\\') + 1); };
    file.names.push_back(nameOf(file.systemPath));
    // The name given may be the short one (8.3) of an existing file: folders show its long one.
    std::wstring longPath(file.systemPath.size() + MAX_PATH, L'\0');
    const DWORD length = GetLongPathNameW(file.systemPath.c_str(), longPath.data(), static_cast<DWORD>(longPath.size()));
    if (length > 0 && length < longPath.size()) {
        longPath.resize(length);
        const std::wstring longName = nameOf(longPath);
        if (!SameNameIgnoringCase(file.names.front(), longName.data(), longName.size())) file.names.push_back(longName);
    }
    leftOut_.push_back(std::move(file));
}

std::optional<std::string> Win32FileSystem::DigestHex(const std::string& path, const std::function<bool()>& keepGoing) {
    return FileDigestHex(SystemPathOf(path), keepGoing, &lastFailure_);
}

LocalWalk MakeLocalWalk(ListedFileSink& sink, const WalkOptions& options, const CancelToken& cancel, Win32FileSystem& files,
                        std::function<void()> pump) {
    return LocalWalk(sink, options, cancel, {files, std::move(pump), UserMonthNames(), CurrentUtcToLocalTicks()});
}
