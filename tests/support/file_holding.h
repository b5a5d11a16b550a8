// Files as other programs leave them for a walk: with a last-write time set, or held open.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "win/handles.h"
#include "win/system_paths.h"

// Sets a file's last-write time, in seconds since 1970 UTC.
inline void SetModified(const std::string& file, std::int64_t secondsSince1970) {
    const std::uint64_t ticks = 116444736000000000ull + std::uint64_t(secondsSince1970) * 10000000ull;
    const FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const UniqueHandle h(CreateFileW(SystemPath(file).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    SetFileTime(h.Get(), nullptr, nullptr, &written);
}

// A file or folder held open by another program that lets nobody else in, as a backup tool or a
// database may hold it.
class HeldWithoutSharing {
public:
    explicit HeldWithoutSharing(const std::string& path)
        : handle_(CreateFileW(SystemPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr)) {
        EXPECT_TRUE(handle_.Valid()) << path;
    }

private:
    UniqueHandle handle_;
};
