#include "ui/batch_streams.h"

#include <algorithm>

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

ReportLineSink::ReportLineSink(TextFileStream& text, const std::string& header, const std::string& folderPath)
    : text_(text), folderPath_(folderPath) {
    text_.AddLine(header);
}

void ReportLineSink::Add(ListedFile&& file) {
    line_ = ReportRelativePath(file.path, folderPath_);
    line_ += " / ";
    line_ += file.dateText;
    text_.AddLine(line_);
}

InventoryRecordSink::InventoryRecordSink(BatchResult& result, const std::vector<std::string>& comments,
                                         const std::string& folderPath, bool digests)
    : result_(result), folderLength_(folderPath.empty() ? 0 : folderPath.size() + 1), digests_(digests) {
    AppendInventoryHead(pending_, comments);
}

void InventoryRecordSink::Add(ListedFile&& file) {
    const std::string_view path = std::string_view(file.path).substr(std::min(folderLength_, file.path.size()));
    AppendInventoryRecord(pending_, path, file.facts, digests_ ? std::string_view(file.digest) : std::string_view());
    ++files_;
    if (pending_.size() >= PieceBytes) Flush();
}

void InventoryRecordSink::Flush() {
    result_.Write(pending_);
    pending_.clear();
}

void InventoryRecordSink::Finish(const std::vector<UnreadFolder>& unreadableFolders) {
    std::vector<UnreadFolder> below;
    below.reserve(unreadableFolders.size());
    for (const auto& folder : unreadableFolders)
        below.push_back({folder.path.substr(std::min(folderLength_, folder.path.size())), folder.reason});
    AppendInventoryEnd(pending_, below, files_);
    Flush();
}

InventoryCollector::InventoryCollector(Inventory& inventory, const std::string& folderPath, bool digests)
    : inventory_(inventory), folderLength_(folderPath.empty() ? 0 : folderPath.size() + 1), digests_(digests) {}

void InventoryCollector::Add(ListedFile&& file) {
    file.path.erase(0, std::min(folderLength_, file.path.size()));
    inventory_.entries.push_back({std::move(file.path), file.facts, digests_ ? std::move(file.digest) : std::string()});
}

void ReportCollector::Add(ListedFile&& file) {
    // As a report's line would be read back (SplitReportEntry), so that both give the same entry.
    report_.entries.push_back(SplitReportEntry(ReportRelativePath(file.path, folderPath_) + " / " + file.dateText));
}

void HandOnListing(TListingState&& state, ListedFileSink& sink) {
    for (std::size_t i = 0; i < state.FilePaths.size(); ++i) {
        ListedFile file;
        file.path = std::move(state.FilePaths[i]);
        if (state.DateTextsOn && i < state.FileDates.size()) file.dateText = std::move(state.FileDates[i]);
        if (state.DigestsOn && i < state.FileDigests.size()) file.digest = std::move(state.FileDigests[i]);
        if (state.FactsOn && i < state.FileFactsList.size()) file.facts = state.FileFactsList[i];
        sink.Add(std::move(file));
    }
}
