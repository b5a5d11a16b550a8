/*
 * Reads files whole, in part or piece by piece, and builds output in temporary files. A
 * ReplacingFileWriter fills a temporary file that Commit renames over the target; its handle is
 * empty from then on, which tells the destructor that nothing is left to delete. A SpoolFile keeps
 * its bytes in one self-deleting file, between two offsets that Write and Rewrite move forward.
 * Both Rewrite methods pass the earlier bytes through InWholeLines, which cuts them at line ends
 * for the caller's conversion. A failed open or read gives the plain readers' callers an empty
 * result or false, while the two classes throw.
 */
#include "win/files.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "text/strings.h"
#include "win/handles.h"
#include "win/system_error.h"
#include "win/system_paths.h"
#include "win/text_encoding.h"

namespace {

// Sharing for writing lets a file be read while another handle still writes to it, so its size can
// change between two reads.
UniqueHandle OpenToRead(const std::string& path) {
    return UniqueHandle(CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// The error code comes as an argument because closing and deleting files beforehand may replace
// the thread's last error.
[[noreturn]] void Fail(const std::string& path, DWORD error) {
    throw std::runtime_error("Impossible d'écrire le fichier « " + path + " » : " + SystemErrorText(error) + ".");
}

// Hands the bytes that read gives (into a buffer of a size, how many; 0 at the end) to onLines in
// pieces that end at a line end, the rest last: a conversion of lines never gets half of one.
void InWholeLines(const std::function<DWORD(char* buffer, DWORD size)>& read,
                  const std::function<void(std::string_view lines)>& onLines) {
    std::string piece(1 << 20, '\0');
    std::size_t kept = 0;   // the start of a line, read at the end of the last piece
    for (;;) {
        const DWORD got = read(piece.data() + kept, static_cast<DWORD>(piece.size() - kept));
        const std::size_t filled = kept + got;
        // Whole lines only (npos + 1 is 0: no line end yet), and the rest at the end.
        const std::size_t whole = got == 0 ? filled : std::string_view(piece.data(), filled).rfind('\n') + 1;
        // With "ab\ncd" in the piece, the last line end is at 2: 3 bytes go out and "cd" moves to
        // the front, where the next read continues it. If that read gives 0, whole is 2 and "cd"
        // goes out without a line end.
        if (whole > 0) onLines(std::string_view(piece.data(), whole));
        kept = filled - whole;
        std::memmove(piece.data(), piece.data() + whole, kept);
        if (got == 0) break;
        // Without more room the next read would be asked for 0 bytes, return 0 and pass for the
        // end of the data.
        if (kept == piece.size()) piece.resize(piece.size() * 2);   // a line longer than the piece
    }
}

}  // namespace

ReplacingFileWriter::ReplacingFileWriter(const std::string& path)
    : path_(path), target_(SystemPath(path)),
      temporary_(SystemPath(TemporaryPathOf(path))),
      file_(CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (!file_) ::Fail(path_, GetLastError());
}

ReplacingFileWriter::~ReplacingFileWriter() {
    // The handle is closed before the deletion because the file was opened without sharing, and
    // Windows refuses to delete it while it is open.
    if (!file_) return;
    file_.Reset();
    DeleteFileW(temporary_.c_str());
}

// Leaves file_ empty, so the destructor that runs as the exception passes does not delete a second
// time.
void ReplacingFileWriter::Fail(unsigned long error) {
    file_.Reset();
    DeleteFileW(temporary_.c_str());
    ::Fail(path_, error);
}

void ReplacingFileWriter::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile counts in 32 bits, so long texts go in chunks of at most 16 MiB: 40 MiB are
        // written as 16, 16 and 8.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 24));
        DWORD written = 0;
        // A short write counts as a failure even when the system reports no error;
        // ERROR_WRITE_FAULT then gives the message its reason.
        if (!WriteFile(file_.Get(), bytes.data(), chunk, &written, nullptr) || written != chunk)
            Fail(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
        bytes.remove_prefix(written);
    }
}

void ReplacingFileWriter::Restart() {
    LARGE_INTEGER start{};
    // SetEndOfFile cuts at the current position, so the move to the start comes first. Without the
    // cut, a shorter second version would keep the tail of the first.
    if (!SetFilePointerEx(file_.Get(), start, nullptr, FILE_BEGIN) || !SetEndOfFile(file_.Get())) Fail(GetLastError());
}

void ReplacingFileWriter::Rewrite(std::string_view head, const std::function<std::string(std::string_view)>& convert) {
    // The bytes so far move to a file of their own, read back while the temporary file is written anew.
    const std::wstring earlier = temporary_ + L".0";
    // The unshared handle would block the renaming. While file_ is empty the destructor cleans
    // nothing up, so the failures below delete the files themselves.
    file_.Reset();
    if (!MoveFileExW(temporary_.c_str(), earlier.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary_.c_str());
        ::Fail(path_, error);
    }
    // Delete on close removes the earlier bytes when source goes out of scope, also when convert
    // or a write throws.
    UniqueHandle source(CreateFileW(earlier.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!source) {
        const DWORD error = GetLastError();
        DeleteFileW(earlier.c_str());
        ::Fail(path_, error);
    }
    file_.Reset(CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) ::Fail(path_, GetLastError());
    Write(head);
    InWholeLines(
        [&](char* buffer, DWORD size) {
            DWORD got = 0;
            if (!ReadFile(source.Get(), buffer, size, &got, nullptr)) Fail(GetLastError());
            return got;
        },
        [&](std::string_view lines) { Write(convert(lines)); });
}

void ReplacingFileWriter::Commit() {
    // The bytes are flushed to the disk before the file takes the target's name, so that the name
    // does not come to stand for content still in the cache. No Write may follow, as the handle is
    // closed next.
    if (!FlushFileBuffers(file_.Get())) Fail(GetLastError());
    file_.Reset();
    if (!MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary_.c_str());
        ::Fail(path_, error);
    }
}

SpoolFile::SpoolFile(const std::string& stem) {
    const std::string folder = TemporaryFolderPath();
    if (folder.empty())
        throw std::runtime_error("Le dossier des fichiers temporaires est introuvable : " + SystemErrorText(GetLastError()) + ".");
    // Another run's file, or one that this process's number had before, is never taken.
    const std::string start = folder + stem + "-" + std::to_string(GetCurrentProcessId());
    // CREATE_NEW fails on a name that exists, so the names run stem-1234.tmp, stem-1234-1.tmp and
    // so on up to -100 for process 1234. Any other error ends the search at once.
    for (int attempt = 0; !file_; ++attempt) {
        path_ = start + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + ".tmp";
        file_.Reset(CreateFileW(SystemPath(path_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (!file_ && (GetLastError() != ERROR_FILE_EXISTS || attempt == 100))
            throw std::runtime_error("Le fichier temporaire « " + path_ + " » ne peut pas être créé : " +
                                     SystemErrorText(GetLastError()) + ".");
    }
}

void SpoolFile::Fail(unsigned long error) {
    throw std::runtime_error("Le fichier temporaire « " + path_ + " » ne peut pas être écrit ou relu : " +
                             SystemErrorText(error) + ".");
}

namespace {

// Splits an offset into the two halves that ReadFile and WriteFile take: 5 GiB (0x140000000) gives
// OffsetHigh 1 and Offset 0x40000000.
OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

}  // namespace

// Every read and write names its offset: the bytes so far are read back while the new ones are
// written after them, through the one handle that the file has.
void SpoolFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 24));
        DWORD written = 0;
        OVERLAPPED at = At(end_);
        if (!WriteFile(file_.Get(), bytes.data(), chunk, &written, &at) || written != chunk)
            Fail(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
        end_ += written;
        bytes.remove_prefix(written);
    }
}

void SpoolFile::Rewrite(std::string_view head, const std::function<std::string(std::string_view)>& convert) {
    // The old range is fixed before anything is written. With bytes 0 to 100 and a head of 10,
    // start_ becomes 100, the head fills 100 to 110 and converted lines follow, while reading
    // stops at 100 and never meets the new bytes.
    std::uint64_t from = start_;
    const std::uint64_t to = end_;
    start_ = end_;
    Write(head);
    InWholeLines(
        [&](char* buffer, DWORD size) {
            const DWORD wanted = static_cast<DWORD>(std::min<std::uint64_t>(size, to - from));
            DWORD got = 0;
            OVERLAPPED at = At(from);
            // At the end of the old range wanted is 0: the read is skipped and got stays 0, which
            // ends InWholeLines.
            if (wanted > 0 && !ReadFile(file_.Get(), buffer, wanted, &got, &at)) Fail(GetLastError());
            from += got;
            return got;
        },
        [&](std::string_view lines) { Write(convert(lines)); });
}

void SpoolFile::ReadBack(const std::function<void(std::string_view piece)>& onPiece) {
    std::string piece(1 << 20, '\0');
    for (std::uint64_t from = start_; from < end_;) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::uint64_t>(piece.size(), end_ - from));
        DWORD got = 0;
        OVERLAPPED at = At(from);
        if (!ReadFile(file_.Get(), piece.data(), wanted, &got, &at)) Fail(GetLastError());
        // Without this check, a read that gives nothing before end_ would repeat forever.
        if (got == 0) Fail(ERROR_HANDLE_EOF);
        from += got;
        onPiece(std::string_view(piece.data(), got));
    }
}

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
    ReplacingFileWriter file(path);
    file.Write(bytes);
    file.Commit();
}

std::optional<std::vector<std::string>> ReadOwnTextFileLines(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    // A failed size query is not an error here: ReadFileBytes then decides whether the file can be
    // read.
    if (GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &facts) &&
        ((std::uint64_t(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow) > MaxOwnTextFileBytes)
        throw std::runtime_error("Le fichier « " + path + " » dépasse 1 Mio : ce n'est pas un fichier de ce programme, il n'est pas lu.");
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes) return std::nullopt;
    // A file that grew past the bound since its size was read is cut there.
    return SplitAllTextLines(TextFromFileBytes(std::string_view(*bytes).substr(0, MaxOwnTextFileBytes)));
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
    const UniqueHandle file = OpenToRead(path);
    if (!file) return std::nullopt;
    // Read straight into a text of the file's size (a file that grows meanwhile is read to its end):
    // large reports and inventories are neither copied through a buffer nor grown step by step.
    LARGE_INTEGER size{};
    GetFileSizeEx(file.Get(), &size);
    // The extra byte leaves room for the read that finds the end: a 10-byte file fills 10 of 11,
    // the next read gets 0 and nothing grows. An unknown size counts as 0, and the buffer doubles
    // from 1.
    std::string bytes(static_cast<std::size_t>(std::max<LONGLONG>(size.QuadPart, 0)) + 1, '\0');
    std::size_t filled = 0;
    bool ok = true;
    for (;;) {
        if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, 1u << 24));
        DWORD got = 0;
        ok = ReadFile(file.Get(), bytes.data() + filled, chunk, &got, nullptr);
        if (!ok || got == 0) break;
        filled += got;
    }
    if (!ok) return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

std::optional<std::string> ReadFileStart(const std::string& path, std::size_t maxBytes) {
    const UniqueHandle file = OpenToRead(path);
    if (!file) return std::nullopt;
    std::string start(std::min<std::size_t>(maxBytes, 1u << 30), '\0');
    DWORD read = 0;
    if (!ReadFile(file.Get(), start.data(), static_cast<DWORD>(start.size()), &read, nullptr)) return std::nullopt;
    start.resize(read);
    return start;
}

// False may come after some pieces were already handed over, so the caller must not take them for
// the whole file. An empty file gives true without a call.
bool ReadFileInPieces(const std::string& path, const std::function<void(std::string_view piece)>& onPiece) {
    const UniqueHandle file = OpenToRead(path);
    if (!file) return false;
    std::string piece(1 << 20, '\0');
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), piece.data(), static_cast<DWORD>(piece.size()), &read, nullptr)) return false;
        if (read == 0) return true;
        onPiece(std::string_view(piece).substr(0, read));
    }
}

std::string ProgramFolder() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    // "C:\Outils\a.exe" becomes "C:\Outils"; a failed query has length 0 and gives an empty text.
    path.resize(path.find_last_of(L'\\') == std::wstring::npos ? 0 : path.find_last_of(L'\\'));
    return WideToUtf8(path);
}
