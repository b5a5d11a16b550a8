// bare-walk: the plainest recursive walk of a folder with FindFirstFileExW, used by bench/run as
// the lower bound that varnolet-cli's listing is compared with.
//
//   bare-walk.exe FOLDER                          prints the number of files found below FOLDER
//   bare-walk.exe --output FILE [--dates] FOLDER  also writes every file's line into FILE
//
// It builds every file's full path as a wide string (as a real lister must). With --output, each
// line is the full path (without the "\\?\" prefix), with --dates followed by " / " and the
// last-write time in local time ("5 mars 2008 14h 7mn 8s", month names of the user's locale,
// through FileTimeToLocalFileTime, FileTimeToSystemTime and one swprintf). Lines gather in a
// buffer of 64 Ki UTF-16 units that is converted to the ANSI code page and written whenever it is
// full, so the floor does the job of `varnolet-cli --liste FOLDER [--dates] --sortie FILE` with
// the least work and memory. A name that the code page cannot hold ends it with the exit code 2
// (Varnolet would write the file in UTF-8 instead): the benchmark's tree has none. Folder reparse
// points (links, junctions) are not followed.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <optional>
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

// The lines written with --output.
class Listing {
public:
    bool dates = false;

    explicit Listing(const wchar_t* name) {
        file_ = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ok_ = file_ != INVALID_HANDLE_VALUE;
        CPINFO info;
        if (GetCPInfo(CP_ACP, &info)) max_char_size_ = info.MaxCharSize;
        for (int i = 0; i < 12; ++i) {
            wchar_t month[80];
            if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SMONTHNAME1 + i, month, 80) > 1) months_[i] = month;
        }
        text_.reserve(BufferUnits + 1024);
    }

    void add(const std::wstring& path, const FILETIME& last_write) {
        // The user's form of the path: "Z:\…" for "\\?\Z:\…", "\\server\…" for "\\?\UNC\server\…".
        if (path.starts_with(L"\\\\?\\UNC\\")) {
            text_ += L"\\\\";
            text_.append(path, 8);
        } else {
            text_.append(path, 4);
        }
        if (dates) {
            FILETIME local;
            SYSTEMTIME t;
            wchar_t date[80];
            if (FileTimeToLocalFileTime(&last_write, &local) && FileTimeToSystemTime(&local, &t)) {
                const int n = std::swprintf(date, 80, L" / %u %ls %u %uh %umn %us", t.wDay, months_[t.wMonth - 1].c_str(),
                                            t.wYear, t.wHour, t.wMinute, t.wSecond);
                if (n > 0) text_.append(date, static_cast<std::size_t>(n));
            }
        }
        text_ += L"\r\n";
        if (text_.size() >= BufferUnits) flush();
    }

    // Writes what the buffer still holds and closes the file; false when anything failed.
    bool close() {
        flush();
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        return ok_;
    }

private:
    static constexpr std::size_t BufferUnits = 65536;

    // Converts the buffer to the ANSI code page and writes it.
    void flush() {
        if (ok_ && !text_.empty()) {
            // The last line may take the buffer past BufferUnits.
            if (bytes_.size() < text_.size() * max_char_size_) bytes_.resize(text_.size() * max_char_size_);
            BOOL lossy = FALSE;
            const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text_.data(), static_cast<int>(text_.size()),
                                                 bytes_.data(), static_cast<int>(bytes_.size()), nullptr, &lossy);
            DWORD written = 0;
            ok_ = !lossy && size > 0 && WriteFile(file_, bytes_.data(), static_cast<DWORD>(size), &written, nullptr) &&
                  written == static_cast<DWORD>(size);
        }
        text_.clear();
    }

    HANDLE file_;
    bool ok_;
    std::size_t max_char_size_ = 2;
    std::wstring months_[12];
    std::wstring text_;
    std::string bytes_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* output = nullptr;
    bool dates = false;
    int arg = 1;
    for (; arg < argc - 1; ++arg) {
        if (std::wcscmp(argv[arg], L"--output") == 0 && arg + 1 < argc - 1)
            output = argv[++arg];
        else if (std::wcscmp(argv[arg], L"--dates") == 0)
            dates = true;
        else
            break;
    }
    if (arg != argc - 1 || (dates && !output)) {
        std::fputs("usage: bare-walk [--output FILE [--dates]] FOLDER\n", stderr);
        return 2;
    }
    const std::wstring top = extended_path(argv[arg]);
    if (top.empty()) {
        std::fputs("bare-walk: invalid path\n", stderr);
        return 2;
    }

    std::optional<Listing> listing;
    if (output) {
        listing.emplace(output);
        listing->dates = dates;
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
                if (listing) listing->add(path, data.ftLastWriteTime);
            }
        } while (FindNextFileW(find, &data));
        if (GetLastError() != ERROR_NO_MORE_FILES) ++failures;
        FindClose(find);
    }

    if (listing && !listing->close()) {
        std::fputs("bare-walk: the output file could not be written, or a name does not fit the ANSI code page\n",
                   stderr);
        return 2;
    }
    std::printf("%llu\n", files);
    if (failures != 0)
        std::fprintf(stderr, "bare-walk: %llu unreadable folder(s)\n", failures);
    std::fprintf(stderr, "bare-walk: %llu path characters\n", path_chars);
    return failures != 0 ? 1 : 0;
}
