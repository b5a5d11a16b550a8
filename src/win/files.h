// Reading and writing files: whole, their start, or piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/handles.h"

// The bytes of a file, or nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path);
// At most maxBytes of the start of a file, or nothing when it cannot be read.
std::optional<std::string> ReadFileStart(const std::string& path, std::size_t maxBytes);
// A file's bytes from its start to its end, handed to onPiece 1 MiB at a time; false when it cannot
// be opened or a read fails.
bool ReadFileInPieces(const std::string& path, const std::function<void(std::string_view piece)>& onPiece);

// The lines of one of the program's own small text files (settings, trusted certificates), read
// as TextFromFileBytes and SplitAllTextLines read them (a NUL is a character of its line): nothing
// when the file is absent or cannot be read. Throws std::runtime_error with a French message naming
// the file when it is larger than MaxOwnTextFileBytes, without reading it.
inline constexpr std::size_t MaxOwnTextFileBytes = 1024 * 1024;
std::optional<std::vector<std::string>> ReadOwnTextFileLines(const std::string& path);

// The folder of the running program, without a trailing "\".
std::string ProgramFolder();

// Writes bytes to a temporary file in the same folder, then moves it over path. Throws
// std::runtime_error with a French message naming the file when anything fails; the file that
// was there before is then left untouched.
void WriteFileReplacing(const std::string& path, std::string_view bytes);

// The same, for bytes written piece by piece: they go to the temporary file as they come, and
// Commit moves it over path. A writer destroyed before Commit deletes its temporary file and leaves
// path untouched. Every failure throws as WriteFileReplacing does.
// The temporary file's name is path's followed by ".varnolet.tmp", the same on every run: a file
// that a process ended by force left there is replaced by the next write of path. While one writer
// holds it, another of the same path fails at once (the file is not shared).
class ReplacingFileWriter {
public:
    explicit ReplacingFileWriter(const std::string& path);
    static std::string TemporaryPathOf(const std::string& path) { return path + ".varnolet.tmp"; }
    ~ReplacingFileWriter();
    ReplacingFileWriter(const ReplacingFileWriter&) = delete;
    ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;

    void Write(std::string_view bytes);
    // Drops every byte written so far, to write the file again from its start.
    void Restart();
    // Writes head, then every byte written so far as convert gives it back from pieces of whole
    // lines, in order (the bytes so far are read back from the temporary file); writing then goes on.
    void Rewrite(std::string_view head, const std::function<std::string(std::string_view)>& convert);
    void Commit();

private:
    [[noreturn]] void Fail(unsigned long error);

    std::string path_;
    std::wstring target_;
    std::wstring temporary_;
    UniqueHandle file_;
};

// A file of one run in the temporary folder, for bytes that wait there until they are whole. Its
// name is taken by no other run (two runs at once each have their own), and the system deletes it
// when it is closed, however the process ends: it is never renamed, so nothing of it is left.
// Every failure throws std::runtime_error with a French message naming the file.
class SpoolFile {
public:
    // stem starts the file's name, in TemporaryFolderPath().
    explicit SpoolFile(const std::string& stem);
    const std::string& Path() const { return path_; }

    void Write(std::string_view bytes);
    // As ReplacingFileWriter::Rewrite: head, then every byte written so far as convert gives it
    // back from pieces of whole lines; writing then goes on.
    void Rewrite(std::string_view head, const std::function<std::string(std::string_view)>& convert);
    // Every byte of the file (since the last Rewrite), from its start, handed to onPiece 1 MiB at a time.
    void ReadBack(const std::function<void(std::string_view piece)>& onPiece);

private:
    [[noreturn]] void Fail(unsigned long error);

    std::string path_;
    UniqueHandle file_;
    std::uint64_t start_ = 0;   // where the bytes start: a Rewrite puts them after the earlier ones
    std::uint64_t end_ = 0;
};
