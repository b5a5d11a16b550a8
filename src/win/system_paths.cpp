#include "win/system_paths.h"

#include <windows.h>

#include <vector>

#include "win/text_encoding.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveAbsolute(const std::wstring& p) {
    return p.size() >= 3 && iswalpha(p[0]) && p[1] == L':' && IsSeparator(p[2]);
}

// "D:" alone: the drive's root, not the folder that is current on that drive.
bool IsBareDrive(const std::wstring& p) { return p.size() == 2 && iswalpha(p[0]) && p[1] == L':'; }

bool IsUnc(const std::wstring& p) { return p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1]); }

bool IsDevicePath(const std::wstring& p) {
    return p.size() >= 4 && p[0] == L'\\' && p[1] == L'\\' && (p[2] == L'?' || p[2] == L'.') && p[3] == L'\\';
}

std::wstring FullPathName(const std::wstring& path) {
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    full.resize(size);
    return full;
}

// Splits the components after a root, dropping empty ones and "." and resolving "..".
std::vector<std::wstring> Components(const std::wstring& rest) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        std::wstring part = rest.substr(start, end - start);
        if (part == L"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    return parts;
}

std::wstring Join(std::wstring root, const std::vector<std::wstring>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0 || root.back() != L'\\') root += L'\\';
        root += parts[i];
    }
    return root;
}

}  // namespace

std::wstring SystemPath(const std::string& path) { return SystemPath(Utf8ToWide(path)); }

std::wstring SystemPath(std::wstring wide) {
    if (IsDevicePath(wide)) return wide;
    if (IsBareDrive(wide)) wide += L'\\';
    if (!IsDriveAbsolute(wide) && !IsUnc(wide)) wide = FullPathName(wide);
    if (IsDriveAbsolute(wide)) {
        std::wstring root = L"\\\\?\\";
        root += wide.substr(0, 2);
        root += L'\\';
        return Join(root, Components(wide.substr(3)));
    }
    if (IsUnc(wide)) {
        auto parts = Components(wide.substr(2));
        if (parts.size() < 2) return wide;   // not a share: leave it for the system to refuse
        std::wstring root = L"\\\\?\\UNC\\" + parts[0] + L"\\" + parts[1];
        parts.erase(parts.begin(), parts.begin() + 2);
        return Join(root, parts);
    }
    return wide;
}

std::string AbsoluteFolderPath(const std::string& path) {
    std::wstring wide = Utf8ToWide(path);
    if (!wide.empty() && wide[0] == L'/') {
        // Under Wine, a Linux path names the same folder through a drive letter.
        using UnixToDos = wchar_t*(CDECL*)(const char*);
        auto toDos = reinterpret_cast<UnixToDos>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
        if (toDos) {
            if (wchar_t* dos = toDos(path.c_str())) {
                wide = dos;
                HeapFree(GetProcessHeap(), 0, dos);
            }
        }
    }
    // A bare drive stays as it is: its files are then listed as D:\name, like those of any folder.
    if (IsBareDrive(wide)) return WideToUtf8(wide);
    if (!IsDevicePath(wide)) wide = FullPathName(wide);
    const bool driveRoot = wide.size() == 3 && IsDriveAbsolute(wide);
    while (!driveRoot && wide.size() > 1 && IsSeparator(wide.back())) wide.pop_back();
    return WideToUtf8(wide);
}

std::string TemporaryFolderPath() {
    // Too small a buffer gives the length that the folder needs, its final NUL counted.
    std::wstring folder(MAX_PATH + 1, L'\0');
    DWORD length;
    while ((length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data())) > folder.size()) folder.resize(length);
    folder.resize(length);
    if (length == 0 && GetLastError() == ERROR_FILENAME_EXCED_RANGE) {
        // Wine's GetTempPathW refuses a folder longer than MAX_PATH where Windows gives it: the
        // variables that it reads first are read here.
        for (const wchar_t* name : {L"TMP", L"TEMP"}) {
            folder.resize(GetEnvironmentVariableW(name, nullptr, 0));
            if (folder.empty()) continue;
            folder.resize(GetEnvironmentVariableW(name, folder.data(), static_cast<DWORD>(folder.size())));
            if (!folder.empty()) break;
        }
    }
    if (!folder.empty() && !IsSeparator(folder.back())) folder += L'\\';
    return WideToUtf8(folder);
}
