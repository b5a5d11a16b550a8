// What the batch front end writes, written as the walk goes: a result's bytes go out as each
// file comes, and no listing, report or inventory is ever held whole.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/inventory_file.h"
#include "inventory/inventory_listing.h"
#include "listing/line_composition.h"
#include "listing/local_walk.h"
#include "listing/listed_file.h"
#include "reports/report_file.h"

// A result being written (a --sortie file, or standard output): nothing of it is kept until Commit.
class BatchResult {
public:
    virtual ~BatchResult() = default;
    virtual void Write(std::string_view bytes) = 0;
    // Writes head, then every byte written so far as convert gives it back from pieces of whole
    // lines (in order); writing then goes on after them.
    virtual void Rewrite(std::string_view head, const std::function<std::string(std::string_view)>& convert) = 0;
    // The result is whole: the --sortie file replaces the old one, standard output gets the bytes.
    virtual void Commit() = 0;
};

// The code page of the text files the program writes (the system's ANSI code page).
class TextCodePage {
public:
    virtual ~TextCodePage() = default;
    // The text in the code page, over itself; false when a character has no place in it (the text is then spoiled).
    virtual bool ToAnsiInPlace(std::string& text) const = 0;
    virtual std::string AnsiToUtf8(std::string_view bytes) const = 0;
};

// The lines of a text file as "Enregistrer au format TXT" writes them (each ended by CR LF), written
// as they come: in the ANSI code page while every line can be; at the first line that cannot, what
// was written is written again once, in UTF-8 after a byte-order mark, and the rest follows in UTF-8.
// The bytes are those of TextFileBytes of all the lines.
class TextFileStream {
public:
    TextFileStream(BatchResult& result, const TextCodePage& codePage) : result_(result), codePage_(codePage) {}
    void AddLine(std::string_view line);   // UTF-8, without its line end
    // Writes the lines still pending (the caller then commits the result).
    void Finish() { Flush(); }

private:
    void Flush();

    BatchResult& result_;
    const TextCodePage& codePage_;
    std::string pending_;   // UTF-8 lines, each with its CR LF
    std::string ansi_;
    bool utf8_ = false;
};

// The lines of a text file read piece by piece, as the program reads a text file whole
// (SplitTextLines of TextFromFileBytes): UTF-8 after a byte-order mark, the ANSI code page
// otherwise; the text ends at its first NUL; lines end at CR LF, a lone CR or a lone LF, and a final
// line end adds no empty line. Each line goes to onLine (UTF-8, without its end) once it is whole.
class TextFileLineReader {
public:
    TextFileLineReader(const TextCodePage& codePage, std::function<void(std::string_view line)> onLine)
        : codePage_(codePage), onLine_(std::move(onLine)) {}
    void Add(std::string_view bytes);
    // After the last piece: the last line, if it has no line end.
    void Finish();
    // How the file ended, once finished.
    const TextFileEnding& Ending() const { return ending_; }

private:
    void ReadWholeLines(bool final);

    const TextCodePage& codePage_;
    std::function<void(std::string_view line)> onLine_;
    std::string pending_;        // bytes not read yet: the start of a line (of the code page)
    std::size_t scanned_ = 0;    // of pending_, the bytes known to hold no line end to cut after
    std::optional<bool> utf8_;   // known from the first three bytes
    bool ended_ = false;         // a NUL was met: the bytes after it are not text
    TextFileEnding ending_;
};

// The listing's lines of the files, as the main window would show them (ComposeLine).
class ListingLineSink : public ListedFileSink {
public:
    ListingLineSink(TextFileStream& text, const DisplayOptions& options, const std::string& folderPath, bool isFtp);
    void Add(ListedFile&& file) override;

private:
    TextFileStream& text_;
    const DisplayOptions& options_;
    TListingState one_;   // the file being composed, as the only entry of a listing
    std::string line_;
};

// An inventory's lines: its head when made, one record per file (InventoryEntryOf: the path below
// the listed folder, the digest when the walk made one), and its end (the records carried over, the
// folders not read, the count of files) at Finish: the bytes of InventoryFileBytes. With an earlier
// inventory, what the walk could not read is carried over from it (EarlierInventory).
class InventoryRecordSink : public ListedFileSink {
public:
    // folderPath: the listed folder as the walk's paths start with it ("" for an FTP login folder).
    // earlier, when given, must outlive the sink.
    InventoryRecordSink(BatchResult& result, const std::vector<std::string>& comments, std::string folderPath,
                        EarlierInventory* earlier = nullptr);
    void Add(ListedFile&& file) override;
    // Full paths as the walk gives them.
    void Finish(const std::vector<UnreadableFolder>& unreadableFolders, const std::vector<UnreadableFile>& unreadableFiles = {});
    std::size_t Files() const { return files_; }

private:
    void AddRecord(const InventoryEntryView& record);
    std::vector<UnreadFolder> BelowFolder(const std::vector<UnreadableFolder>& items) const;
    void Flush();

    BatchResult& result_;
    std::string folderPath_;
    EarlierInventory* earlier_;
    std::string pending_;
    std::size_t files_ = 0;
};
