#include "ui/batch_streams.h"

#include "inventory/inventory_listing.h"
#include "text/strings.h"

namespace {

// Lines are gathered into pieces of about this size before they are converted and written.
constexpr std::size_t PieceBytes = 1 << 16;

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

void TextFileStream::AddLine(std::string_view line) {
    pending_ += line;
    pending_ += "\r\n";
    if (pending_.size() >= PieceBytes) Flush();
}

void TextFileStream::Flush() {
    if (pending_.empty()) return;
    if (!utf8_) {
        ansi_ = pending_;
        if (codePage_.ToAnsiInPlace(ansi_)) {
            result_.Write(ansi_);
            pending_.clear();
            return;
        }
        // A name that the code page cannot hold: the file is UTF-8 from its start.
        result_.Rewrite(Utf8ByteOrderMark, [this](std::string_view ansi) { return codePage_.AnsiToUtf8(ansi); });
        utf8_ = true;
        std::string().swap(ansi_);
    }
    result_.Write(pending_);
    pending_.clear();
}

void TextFileLineReader::Add(std::string_view bytes) {
    if (bytes.empty()) return;
    const TextFileEnding piece = TextFileEndingOf(bytes);
    ending_.holdsNul = ending_.holdsNul || piece.holdsNul;
    ending_.hasLineEnd = ending_.hasLineEnd || piece.hasLineEnd;
    ending_.lastLineUnended = piece.lastLineUnended;
    if (ended_) return;
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
        bytes = bytes.substr(0, nul);
        ended_ = true;
    }
    pending_ += bytes;
    ReadWholeLines(false);
}

void TextFileLineReader::Finish() { ReadWholeLines(true); }

// The lines up to the last line end at hand but a CR at the very end (a CR LF is never cut, nor a
// character of the code page: CR and LF are never part of one), or all of them at the end.
void TextFileLineReader::ReadWholeLines(bool final) {
    final = final || ended_;
    if (!utf8_) {
        if (!final && pending_.size() < Utf8ByteOrderMark.size() && Utf8ByteOrderMark.starts_with(pending_)) return;
        utf8_ = pending_.starts_with(Utf8ByteOrderMark);
        if (*utf8_) pending_.erase(0, Utf8ByteOrderMark.size());
    }
    std::size_t end = pending_.size();
    if (!final) {
        // The last line end before the last byte (a CR there may start a CR LF). A long line cut by
        // many pieces is looked through once: from where the last look stopped.
        const std::string_view unsearched =
            pending_.size() > scanned_ + 1 ? std::string_view(pending_).substr(scanned_, pending_.size() - 1 - scanned_)
                                           : std::string_view();
        const std::size_t found = unsearched.find_last_of("\r\n");
        if (found == std::string_view::npos) {
            scanned_ = pending_.empty() ? 0 : pending_.size() - 1;
            return;
        }
        const std::size_t lineEnd = scanned_ + found;
        end = lineEnd + (pending_[lineEnd] == '\r' && pending_[lineEnd + 1] == '\n' ? 2 : 1);
        scanned_ = 0;
    }
    if (end == 0) return;
    const std::string_view whole = std::string_view(pending_).substr(0, end);
    if (*utf8_) {
        ForEachTextLine(whole, onLine_);
    } else {
        const std::string text = codePage_.AnsiToUtf8(whole);
        ForEachTextLine(text, onLine_);
    }
    pending_.erase(0, end);
}

ListingLineSink::ListingLineSink(TextFileStream& text, const DisplayOptions& options, const std::string& folderPath,
                                 bool isFtp)
    : text_(text), options_(options) {
    one_.FolderPath = folderPath;
    one_.IsFtp = isFtp;
    one_.FilePaths.resize(1);
    one_.FileDates.resize(1);
    one_.FileDigests.resize(options.showDigests ? 1 : 0);
}

void ListingLineSink::Add(ListedFile&& file) {
    one_.FilePaths[0] = std::move(file.path);
    one_.FileDates[0] = std::move(file.dateText);
    if (!one_.FileDigests.empty()) one_.FileDigests[0] = std::move(file.digest);
    line_.clear();
    AppendLine(one_, 0, options_, line_);
    text_.AddLine(line_);
}

InventoryRecordSink::InventoryRecordSink(BatchResult& result, const std::vector<std::string>& comments,
                                         std::string folderPath, EarlierInventory* earlier)
    : result_(result), folderPath_(std::move(folderPath)), earlier_(earlier) {
    AppendInventoryHead(pending_, comments);
}

void InventoryRecordSink::Add(ListedFile&& file) {
    const InventoryEntry entry = InventoryEntryOf(std::move(file), folderPath_);
    const InventoryEntryView listed{entry.path, entry.facts, entry.md5};
    AddRecord(earlier_ ? earlier_->RecordOf(listed) : listed);
}

void InventoryRecordSink::AddRecord(const InventoryEntryView& record) {
    AppendInventoryRecord(pending_, record.path, record.facts, record.md5);
    ++files_;
    if (pending_.size() >= PieceBytes) Flush();
}

void InventoryRecordSink::Flush() {
    result_.Write(pending_);
    pending_.clear();
}

std::vector<UnreadFolder> InventoryRecordSink::BelowFolder(const std::vector<UnreadableFolder>& items) const {
    std::vector<UnreadFolder> below;
    below.reserve(items.size());
    for (const auto& item : items) below.push_back({std::string(PathBelowFolder(item.path, folderPath_)), item.reason});
    return below;
}

void InventoryRecordSink::Finish(const std::vector<UnreadableFolder>& unreadableFolders,
                                 const std::vector<UnreadableFile>& unreadableFiles) {
    const std::vector<UnreadFolder> folders = BelowFolder(unreadableFolders);
    std::vector<CarriedRecord> carried;
    if (earlier_)
        carried = earlier_->CarryOver(BelowFolder(unreadableFiles), folders,
                                      [this](const InventoryEntryView& record) { AddRecord(record); });
    AppendInventoryEnd(pending_, carried, folders, files_);
    Flush();
}
