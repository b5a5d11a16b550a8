// bare-walk: the plainest recursive walk of a folder with FindFirstFileExW, used by bench/run as
// the lower bound that varnolet-cli's listing is compared with.
//
//   bare-walk.exe FOLDER                          prints the number of files found below FOLDER
//   bare-walk.exe --output FILE [--dates] FOLDER  also writes every file's line into FILE
//
// It builds every file's full path as a wide string (as a real lister must). With --output, each
// line is the full path (without the "\\?\" prefix), with --dates followed by " / " and the
// last-write time in local time ("5 mars 2008 14h 7mn 8s", month names of the user's locale,
// through FileTimeToLocalFileTime, FileTimeToSystemTime and one swprintf); the whole text is
// converted once to the ANSI code page (UTF-8 after a byte-order mark when a name does not fit)
// and written with one WriteFile, so the floor does the same job as `varnolet-cli --liste F
// [--dates] --sortie FILE` in the least work. Folder reparse points (links, junctions) are not
// followed.
#include <windows.h>

#include <cstdio>
#include <cwchar>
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

// The lines written with --output, in UTF-16 until the end.
struct Listing {
    bool dates = false;
    std::wstring months[12];
    std::wstring text;

    Listing() {
        for (int i = 0; i < 12; ++i) {
            wchar_t name[80];
            if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SMONTHNAME1 + i, name, 80) > 1) months[i] = name;
        }
    }

    void add(const std::wstring& path, const FILETIME& last_write) {
        // The user's form of the path: "Z:\…" for "\\?\Z:\…", "\\server\…" for "\\?\UNC\server\…".
        if (path.starts_with(L"\\\\?\\UNC\\")) {
            text += L"\\\\";
            text.append(path, 8);
        } else {
            text.append(path, 4);
        }
        if (dates) {
            FILETIME local;
            SYSTEMTIME t;
            wchar_t date[80];
            if (FileTimeToLocalFileTime(&last_write, &local) && FileTimeToSystemTime(&local, &t)) {
                const int n = std::swprintf(date, 80, L" / %u %ls %u %uh %umn %us", t.wDay, months[t.wMonth - 1].c_str(),
                                            t.wYear, t.wHour, t.wMinute, t.wSecond);
                if (n > 0) text.append(date, static_cast<std::size_t>(n));
            }
        }
        text += L"\r\n";
    }

    // The text in the ANSI code page, or UTF-8 after a byte-order mark when a character does not
    // fit: one conversion call into a buffer of the largest size it can need.
    std::string bytes() const {
        if (text.empty()) return {};
        const int length = static_cast<int>(text.size());
        CPINFO info;
        GetCPInfo(CP_ACP, &info);
        std::string out(text.size() * info.MaxCharSize, '\0');
        BOOL lossy = FALSE;
        int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, out.data(),
                                       static_cast<int>(out.size()), nullptr, &lossy);
        if (lossy || size <= 0) {
            out.assign(3 + text.size() * 3, '\0');
            out.replace(0, 3, "\xEF\xBB\xBF");
            size = 3 + WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data() + 3,
                                           static_cast<int>(out.size()) - 3, nullptr, nullptr);
        }
        out.resize(static_cast<std::size_t>(size));
        return out;
    }
};

bool write_file(const wchar_t* name, const std::string& bytes) {
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = bytes.empty() ||
                    (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                     written == bytes.size());
    CloseHandle(file);
    return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* output = nullptr;
    Listing listing;
    int arg = 1;
    for (; arg < argc - 1; ++arg) {
        if (std::wcscmp(argv[arg], L"--output") == 0 && arg + 1 < argc - 1)
            output = argv[++arg];
        else if (std::wcscmp(argv[arg], L"--dates") == 0)
            listing.dates = true;
        else
            break;
    }
    if (arg != argc - 1 || (listing.dates && !output)) {
        std::fputs("usage: bare-walk [--output FILE [--dates]] FOLDER\n", stderr);
        return 2;
    }
    const std::wstring top = extended_path(argv[arg]);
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
                if (output) listing.add(path, data.ftLastWriteTime);
            }
        } while (FindNextFileW(find, &data));
        if (GetLastError() != ERROR_NO_MORE_FILES) ++failures;
        FindClose(find);
    }

    if (output && !write_file(output, listing.bytes())) {
        std::fputs("bare-walk: cannot write the output file\n", stderr);
        return 2;
    }
    std::printf("%llu\n", files);
    if (failures != 0)
        std::fprintf(stderr, "bare-walk: %llu unreadable folder(s)\n", failures);
    std::fprintf(stderr, "bare-walk: %llu path characters\n", path_chars);
    return failures != 0 ? 1 : 0;
}
