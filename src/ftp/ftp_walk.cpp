#include "ftp/ftp_walk.h"

#include <utility>

namespace {

bool IsAscii(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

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
        session_.ChangeFolder(FolderBytes(parent.substr(start, cut - start)));
        start = cut + 1;
    }
    ListFtpFolder(folder);
}

// The bytes that name the folder `name` (a text) in the current folder. ASCII characters are the
// same bytes in every encoding, so such a name goes as it is. Any other name is looked up in the
// current folder's listing and goes as the bytes listed for it; when no entry matches, its UTF-8
// bytes go and the server's answer tells.
std::string FtpWalk::FolderBytes(const std::string& name) {
    if (IsAscii(name)) return name;
    for (const std::string& line : session_.FetchListing()) {
        pump_();
        if (IsListingNoise(line)) continue;
        FtpListEntry entry;
        try {
            entry = parser_.Parse(line, today_);
        } catch (const FtpListLineError&) {
            continue;   // a line that cannot be read names no folder
        }
        if ((entry.IsDirectory || entry.IsLink) && session_.DecodeName(entry.Name) == name) return entry.Name;
    }
    return name;
}

void FtpWalk::ListFtpFolder(const std::string& folder) {
    WalkFolder(folder, folder.empty() ? std::string() : FolderBytes(FtpPathLastComponent(folder)));
}

void FtpWalk::WalkFolder(const std::string& folder, const std::string& folderBytes) {
    state_.FileDigests.clear();   // an FTP listing has no digests
    if (!folder.empty()) session_.ChangeFolder(folderBytes);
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
    const std::string path = FtpChildPath(folder, session_.DecodeName(entry.Name));
    if (entry.IsDirectory) {
        WalkFolder(path, entry.Name);
        return;
    }
    state_.FileDates.push_back(ListingDateFormat(entry.Modified, months_));
    state_.FilePaths.push_back(path);
}
