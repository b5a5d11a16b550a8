#include "listing/md5_api_win.h"

#include <windows.h>

#include <memory>

#include "listing/local_walk.h"
#include "listing/md5_core.h"
#include "win/handles.h"
#include "win/system_error.h"
#include "win/system_paths.h"

namespace {

// Files are read in pieces into one buffer, whatever their size: under Wine, reading is faster
// than a mapping at every size (a 256 MiB file: 596 MB/s read, 440 MB/s mapped), and a read
// cannot fault on a file that shrinks or a network drive that goes away mid-way.
constexpr DWORD PieceSize = 1u << 20;
// Between two breaths of the caller.
constexpr std::uint64_t BreathEvery = 16u << 20;

enum class Outcome { Done, Unreadable, Abandoned };

Outcome DigestContent(HANDLE file, MD5Core& md5, const std::function<bool()>& keepGoing) {
    static thread_local std::unique_ptr<char[]> buffer(new char[PieceSize]);
    std::uint64_t sinceLastBreath = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.get(), PieceSize, &got, nullptr)) return Outcome::Unreadable;
        if (got == 0) return Outcome::Done;
        md5.Add(buffer.get(), got);
        sinceLastBreath += got;
        if (sinceLastBreath >= BreathEvery) {
            sinceLastBreath = 0;
            if (!keepGoing()) return Outcome::Abandoned;
        }
    }
}

// What tells that a file changed: its size and last-write time. (GetFileInformationByHandle would
// tell both, but costs milliseconds under Wine: it also asks for the volume.)
struct Version {
    LARGE_INTEGER size{};
    FILETIME written{};
    bool operator==(const Version& v) const {
        return size.QuadPart == v.size.QuadPart && written.dwLowDateTime == v.written.dwLowDateTime &&
               written.dwHighDateTime == v.written.dwHighDateTime;
    }
};

std::optional<Version> VersionOf(HANDLE file) {
    Version version;
    if (!GetFileSizeEx(file, &version.size) || !GetFileTime(file, nullptr, nullptr, &version.written)) return std::nullopt;
    return version;
}

std::string Unreadable(std::string* failure, const std::string& why) {
    if (failure) *failure = why;
    return UnreadableDigest;
}

// The digest of a file opened for reading (an invalid handle: the failure of its opening).
std::optional<std::string> DigestOfOpenedFile(const UniqueHandle& file, const std::function<bool()>& keepGoing,
                                              std::string* failure) {
    if (!file) return Unreadable(failure, SystemErrorText(GetLastError()));
    const std::optional<Version> before = VersionOf(file.Get());
    MD5Core md5;
    switch (DigestContent(file.Get(), md5, keepGoing)) {
    case Outcome::Done:
        break;
    case Outcome::Abandoned:
        return std::nullopt;
    default:
        return Unreadable(failure, SystemErrorText(GetLastError()));
    }
    if (!before || VersionOf(file.Get()) != before) return Unreadable(failure, "modifié pendant la lecture");
    return DigestToHex(md5.Finish());
}

}  // namespace

std::optional<std::string> FileDigestHex(const std::wstring& systemPath, const std::function<bool()>& keepGoing,
                                         std::string* failure) {
    const UniqueHandle file(CreateFileW(systemPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return DigestOfOpenedFile(file, keepGoing, failure);
}

std::optional<std::string> FileDigestHexById(const std::wstring& folderSystemPath, std::uint64_t id,
                                             const std::function<bool()>& keepGoing, std::string* failure) {
    const UniqueHandle folder(CreateFileW(folderSystemPath.c_str(), FILE_LIST_DIRECTORY,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder) return Unreadable(failure, SystemErrorText(GetLastError()));
    FILE_ID_DESCRIPTOR descriptor{};
    descriptor.dwSize = sizeof descriptor;
    descriptor.Type = FileIdType;
    descriptor.FileId.QuadPart = static_cast<LONGLONG>(id);
    const UniqueHandle file(OpenFileById(folder.Get(), &descriptor, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, FILE_FLAG_SEQUENTIAL_SCAN));
    return DigestOfOpenedFile(file, keepGoing, failure);
}

std::string FileDigestHex(const std::string& path) {
    return *FileDigestHex(SystemPath(path), [] { return true; });
}
