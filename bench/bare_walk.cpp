// bare-walk: the plainest recursive walk of a folder with FindFirstFileExW, used by bench/run as
// the lower bound that varnolet-cli's listing is compared with.
//
//   bare-walk.exe FOLDER      prints the number of files found below FOLDER
//
// It builds every file's full path as a wide string (as a real lister must) but does nothing else
// with it. Folder reparse points (links, junctions) are not followed.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// "\\?\" form of an absolute path, so that long paths work; no trailing backslash.
std::wstring extended_path(const wchar_t* folder) {
    DWORD size = GetFullPathNameW(folder, 0, nullptr, nullptr);
    if (size == 0) return {};
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(folder, size, full.data(), nullptr);
    full.resize(size);
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    if (full.starts_with(L"\\\\?\\")) return full;
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() == 3 && full[1] == L':') full.pop_back();  // "C:\" -> "C:"
    return L"\\\\?\\" + full;
}

bool is_dot_or_dotdot(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: bare-walk FOLDER\n", stderr);
        return 2;
    }
    const std::wstring top = extended_path(argv[1]);
    if (top.empty()) {
        std::fputs("bare-walk: invalid path\n", stderr);
        return 2;
    }

    unsigned long long files = 0;
    unsigned long long path_chars = 0;  // keeps the path building from being optimised away
    unsigned long long failures = 0;
    std::vector<std::wstring> pending{top};
    WIN32_FIND_DATAW data;

    while (!pending.empty()) {
        const std::wstring folder = std::move(pending.back());
        pending.pop_back();
        const std::wstring pattern = folder + L"\\*";
        HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (find == INVALID_HANDLE_VALUE) {
            ++failures;
            continue;
        }
        do {
            if (is_dot_or_dotdot(data.cFileName)) continue;
            std::wstring path = folder;
            path += L'\\';
            path += data.cFileName;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) pending.push_back(std::move(path));
            } else {
                ++files;
                path_chars += path.size();
            }
        } while (FindNextFileW(find, &data));
        if (GetLastError() != ERROR_NO_MORE_FILES) ++failures;
        FindClose(find);
    }

    std::printf("%llu\n", files);
    if (failures != 0)
        std::fprintf(stderr, "bare-walk: %llu unreadable folder(s)\n", failures);
    std::fprintf(stderr, "bare-walk: %llu path characters\n", path_chars);
    return failures != 0 ? 1 : 0;
}
