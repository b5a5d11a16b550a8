#include "listing/file_system_win.h"

#include <windows.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "listing/md5_api_win.h"
#include "text/name_escape.h"
#include "text/strings.h"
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

std::u16string_view Utf16Of(const wchar_t* text, std::size_t length) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return {reinterpret_cast<const char16_t*>(text), length};
}

std::wstring WideOf(const std::u16string& units) { return std::wstring(units.begin(), units.end()); }

// A name as the listing writes it: in UTF-8, or escaped (EscapedNameOfUtf16) when it holds a lone
// surrogate or a "<" (which no name made through Win32 holds). replaced tells whether it holds
// U+FFFD, which the system puts for what it could not read (under Wine, Linux names that are not
// valid in the system's encoding) and which may make it the same as another name of its folder.
void NameText(const wchar_t* name, std::size_t length, std::string& text, bool& replaced) {
    bool escape = false;
    replaced = false;
    for (std::size_t i = 0; i < length; ++i) {
        const wchar_t unit = name[i];
        if (unit == L'<' || (unit >= 0xD800 && unit <= 0xDFFF)) escape = true;
        else if (unit == 0xFFFD) replaced = true;
    }
    if (escape)
        text = EscapedNameOfUtf16(Utf16Of(name, length));
    else
        WideToUtf8(name, length, text);
}

// The system's text of the names of a walk's path: escapes read back to the units they stand for.
std::wstring WideOfPathText(std::string_view text) {
    if (HoldsNameEscape(text))
        if (const std::optional<std::u16string> units = Utf16OfEscapedName(text)) return WideOf(*units);
    return Utf8ToWide(text);
}

// The names of a folder's entries with their file IDs, in the order of the system's enumeration;
// empty when the folder cannot be read so.
std::vector<std::pair<std::wstring, std::uint64_t>> EntriesWithIdentities(const std::wstring& folderSystemPath) {
    std::vector<std::pair<std::wstring, std::uint64_t>> entries;
    const UniqueHandle folder(CreateFileW(folderSystemPath.c_str(), FILE_LIST_DIRECTORY,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder) return entries;
    alignas(8) static thread_local char buffer[64 * 1024];
    while (GetFileInformationByHandleEx(folder.Get(), FileIdBothDirectoryInfo, buffer, sizeof buffer)) {
        for (std::size_t offset = 0;;) {
            const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + offset);
            entries.emplace_back(std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t)),
                                 static_cast<std::uint64_t>(info->FileId.QuadPart));
            if (info->NextEntryOffset == 0) break;
            offset += info->NextEntryOffset;
        }
    }
    return entries;
}

class Win32FolderReader : public FolderReader {
public:
    Win32FolderReader(UniqueFindHandle find, const WIN32_FIND_DATAW& first, std::string& failure, std::wstring folder,
                      const LeftOutFiles& leftOut)
        : find_(std::move(find)), data_(first), failure_(failure), folder_(std::move(folder)), leftOut_(leftOut) {
        if (folder_.back() != L'\\') folder_ += L'\\';
    }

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
        bool replaced = false;
        NameText(data_.cFileName, length, entry.name, replaced);
        if (replaced)
            if (const std::optional<std::uint64_t> id = TwinIdentity(data_.cFileName))
                entry.name = NameWithFileIdentity(*id, entry.name);
        entry.isFolder = (data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.isLink = (data_.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entry.lastWriteUtc = TicksOf(data_.ftLastWriteTime);
        entry.size = static_cast<std::int64_t>((std::uint64_t(data_.nFileSizeHigh) << 32) | data_.nFileSizeLow);
        return true;
    }

    bool Failed() const override { return failed_; }

private:
    // Whether the entry is one of the run's own files: a name of it (letter case ignored), then the
    // same file.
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

    // The file ID of the entry `name` when the system gives that name to more entries of the
    // folder than one: the first such entry takes the first ID, and so on, both enumerations
    // going in the same order. Nothing for a name that is the folder's only one.
    std::optional<std::uint64_t> TwinIdentity(const wchar_t* name) {
        if (!withIdentities_) withIdentities_ = EntriesWithIdentities(folder_);
        const std::size_t occurrence = namesMet_[name]++;
        std::vector<std::uint64_t> ids;
        for (const auto& [entryName, id] : *withIdentities_)
            if (entryName == name) ids.push_back(id);
        if (ids.size() < 2 || occurrence >= ids.size()) return std::nullopt;
        return ids[occurrence];
    }

    UniqueFindHandle find_;
    WIN32_FIND_DATAW data_;
    bool pending_ = true;   // the entry that opening the enumeration delivered
    bool failed_ = false;
    std::string& failure_;  // the file system's last failure
    std::wstring folder_;   // in system form, with its final "\"
    const LeftOutFiles& leftOut_;
    std::optional<std::vector<std::pair<std::wstring, std::uint64_t>>> withIdentities_;   // read at the first U+FFFD
    std::map<std::wstring, std::size_t> namesMet_;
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
        system += WideOfPathText(std::string_view(path).substr(rest));
        return system;
    }
    return HoldsNameEscape(path) ? SystemPath(WideOfPathText(path)) : SystemPath(path);
}

// A folder whose name the system gives to another entry of its parent too cannot be opened by name.
bool Win32FileSystem::NamedByIdentity(const std::string& path) {
    const std::size_t cut = path.rfind('\\');
    if (cut == std::string::npos || !FileIdentityOfEscapedName(std::string_view(path).substr(cut + 1))) return false;
    lastFailure_ = "le système donne à ce dossier le même nom qu'à une autre entrée de son dossier parent : il ne peut pas être ouvert par son nom";
    return true;
}

std::unique_ptr<FolderReader> Win32FileSystem::OpenFolder(const std::string& folder, OpenResult& result) {
    if (NamedByIdentity(folder)) {
        result = OpenResult::Unreadable;
        return nullptr;
    }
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
    UniqueFindHandle find(FindFirstFileExW(system.c_str(), FindExInfoBasic, &first, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
    if (!find.Valid()) {
        const DWORD error = GetLastError();
        result = MeansMissing(error) ? OpenResult::Missing : OpenResult::Unreadable;
        lastFailure_ = SystemErrorText(error);
        return nullptr;
    }
    result = OpenResult::Opened;
    return std::make_unique<Win32FolderReader>(std::move(find), first, lastFailure_, lastSystemPath_, leftOut_);
}

std::optional<FolderIdentity> Win32FileSystem::Identity(const std::string& folder) {
    if (FileIdentityOfEscapedName(TextAfterLast(folder, "\\"))) return std::nullopt;
    return IdentityOf(HoldsNameEscape(folder) ? SystemPath(WideOfPathText(folder)) : SystemPath(folder));
}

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
    const std::size_t cut = path.rfind('\\');
    if (cut != std::string::npos)
        if (const auto identity = FileIdentityOfEscapedName(std::string_view(path).substr(cut + 1)))
            return FileDigestHexById(SystemPathOf(path.substr(0, cut)), identity->id, keepGoing, &lastFailure_);
    return FileDigestHex(SystemPathOf(path), keepGoing, &lastFailure_);
}

LocalWalk MakeLocalWalk(ListedFileSink& sink, const WalkOptions& options, const CancelToken& cancel, Win32FileSystem& files,
                        std::function<void()> pump) {
    return LocalWalk(sink, options, cancel, {files, std::move(pump), UserMonthNames(), CurrentUtcToLocalTicks()});
}
