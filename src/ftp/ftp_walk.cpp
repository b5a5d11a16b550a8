#include "ftp/ftp_walk.h"

#include <utility>

std::string FtpPathLastComponent(const std::string& path) { return TextAfterLast(path, "\\"); }

std::string FtpPathParent(const std::string& path) {
    const std::size_t cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string FtpChildPath(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "\\" + name;
}

FtpWalk::FtpWalk(TListingState& state, FtpSession& session, FtpListParser& parser, const LocalDateTime& today,
                 const MonthNames& months, std::function<void()> pump)
    : state_(state), session_(session), parser_(parser), today_(today), months_(months), pump_(std::move(pump)) {}

void FtpWalk::ListFromLoginFolder(const std::string& folder) {
    const std::string parent = FtpPathParent(folder);
    std::size_t start = 0;
    while (start < parent.size()) {
        std::size_t cut = parent.find('\\', start);
        if (cut == std::string::npos) cut = parent.size();
        session_.ChangeFolder(parent.substr(start, cut - start));
        start = cut + 1;
    }
    ListFtpFolder(folder);
}

void FtpWalk::ListFtpFolder(const std::string& folder) {
    state_.FileDigests.clear();   // an FTP listing has no digests
    if (!folder.empty()) session_.ChangeFolder(FtpPathLastComponent(folder));
    const StringList lines = session_.FetchListing();
    for (const std::string& line : lines) {
        pump_();
        // A summary line ("total 24") or a blank line is no entry.
        if (IsListingNoise(line)) continue;
        const FtpListEntry entry = parser_.Parse(line, today_);
        if (entry.IsDirectory && (entry.Name == "." || entry.Name == "..")) continue;
        AddEntry(folder, entry);
        pump_();
    }
    if (!folder.empty()) session_.ChangeFolder("..");
}

void FtpWalk::AddEntry(const std::string& folder, const FtpListEntry& entry) {
    if (entry.IsDirectory) {
        ListFtpFolder(FtpChildPath(folder, entry.Name));
        return;
    }
    state_.FileDates.push_back(ListingDateFormat(entry.Modified, months_));
    state_.FilePaths.push_back(FtpChildPath(folder, entry.Name));
}
