// A fresh folder for one test, removed with everything in it at the end.
#pragma once

#include <windows.h>

#include <string>

#include "win/handles.h"
#include "win/system_paths.h"
#include "win/text_encoding.h"

class TempFolder {
public:
    // Process ids are reused under Wine, and a folder left behind (a file still held by a child
    // that ended) must not be taken again: the name is taken only when the folder is new.
    TempFolder() {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        static int counter = 0;
        do {
            path_ = WideToUtf8(base) + "varnolet-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(++counter);
        } while (!CreateDirectoryW(SystemPath(path_).c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
    }
    ~TempFolder() { RemoveTree(SystemPath(path_)); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "\\" + relative; }

    // Creates the folders on the way and the file with these bytes; gives its path.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        const std::string file = *this / relative;
        for (std::size_t cut = file.find('\\', path_.size() + 1); cut != std::string::npos; cut = file.find('\\', cut + 1))
            CreateDirectoryW(SystemPath(file.substr(0, cut)).c_str(), nullptr);
        const UniqueHandle h(CreateFileW(SystemPath(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        if (!bytes.empty()) WriteFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        return file;
    }

    std::string MakeFolder(const std::string& relative) const {
        const std::string folder = *this / relative;
        CreateDirectoryW(SystemPath(folder).c_str(), nullptr);
        return folder;
    }

private:
    static void RemoveTree(const std::wstring& folder) {
        WIN32_FIND_DATAW data;
        const UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
        if (find.Valid()) {
            do {
                const std::wstring name = data.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring child = folder + L"\\" + name;
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    RemoveTree(child);
                else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveDirectoryW(child.c_str());
                else
                    DeleteFileW(child.c_str());
            } while (FindNextFileW(find.Get(), &data));
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::string path_;
};
