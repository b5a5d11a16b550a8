#include "listing/md5_api.h"

#include <windows.h>

#include <memory>

#include "listing/local_walk.h"
#include "listing/md5_core.h"
#include "win/system_paths.h"

namespace {

// Small files are read: opening a mapping costs more than reading a small file. Large ones are
// mapped, a bounded view at a time, so a file of any size is digested whole and the window can
// be kept alive between views.
constexpr std::uint64_t ReadLimit = 1u << 20;
constexpr std::uint64_t ViewSize = 16u << 20;   // a multiple of the allocation granularity

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ && h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_;
};

enum class Outcome { Done, Unreadable, Abandoned };

Outcome ReadWhole(HANDLE file, MD5Core& md5, const std::function<bool()>& keepGoing) {
    static thread_local std::unique_ptr<char[]> buffer(new char[ReadLimit]);
    std::uint64_t sinceLastBreath = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.get(), static_cast<DWORD>(ReadLimit), &got, nullptr)) return Outcome::Unreadable;
        if (got == 0) return Outcome::Done;
        md5.Add(buffer.get(), got);
        sinceLastBreath += got;
        if (sinceLastBreath >= ViewSize) {
            sinceLastBreath = 0;
            if (!keepGoing()) return Outcome::Abandoned;
        }
    }
}

// Maps the first size bytes of the file view by view; false when the system refuses the mapping.
bool MapWhole(HANDLE file, std::uint64_t size, MD5Core& md5, const std::function<bool()>& keepGoing, Outcome& outcome) {
    Handle mapping(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping.valid()) return false;
    for (std::uint64_t offset = 0; offset < size; offset += ViewSize) {
        const std::uint64_t length = std::min(ViewSize, size - offset);
        const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, static_cast<DWORD>(offset >> 32),
                                         static_cast<DWORD>(offset), static_cast<SIZE_T>(length));
        if (!view) {
            if (offset == 0) return false;
            outcome = Outcome::Unreadable;
            return true;
        }
        md5.Add(view, static_cast<std::size_t>(length));
        UnmapViewOfFile(view);
        if (offset + length < size && !keepGoing()) {
            outcome = Outcome::Abandoned;
            return true;
        }
    }
    outcome = Outcome::Done;
    return true;
}

}  // namespace

std::optional<std::string> FileDigestHex(const std::wstring& systemPath, const std::function<bool()>& keepGoing) {
    Handle file(CreateFileW(systemPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) return UnreadableDigest;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size)) return UnreadableDigest;
    MD5Core md5;
    Outcome outcome = Outcome::Done;
    const auto bytes = static_cast<std::uint64_t>(size.QuadPart);
    if (bytes <= ReadLimit || !MapWhole(file.get(), bytes, md5, keepGoing, outcome))
        outcome = ReadWhole(file.get(), md5, keepGoing);
    switch (outcome) {
    case Outcome::Done:
        return DigestToHex(md5.Finish());
    case Outcome::Abandoned:
        return std::nullopt;
    default:
        return UnreadableDigest;
    }
}

std::string FileDigestHex(const std::string& path) {
    return *FileDigestHex(SystemPath(path), [] { return true; });
}
