#include "ftp/ftp_parallel_walk.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "ftp/ftp_listing_pool.h"
#include "ftp/ftp_reply.h"
#include "ftp/ftp_server_paths.h"
#include "ftp/ftp_walk.h"
#include "text/integers.h"

namespace {

// How long the caller's thread waits for news of the connections before it lets the window live.
constexpr auto PumpInterval = std::chrono::milliseconds(15);

// How many folders each connection may list ahead of the walk's position.
constexpr std::size_t ReadAheadPerConnection = 4;

}  // namespace

std::optional<int> FtpConnectionsOf(std::string_view text) {
    const auto count = ReadStrictInteger(text, 1, MaxFtpConnections);
    if (!count) return std::nullopt;
    return static_cast<int>(*count);
}

// ---- The folders and their entries, on the caller's thread

struct FtpParallelWalk::Item {
    enum Kind { File, Subfolder, Failure, LeftOut } kind = File;
    ListedFile file;    // File: as the sink will have it
    std::string text;   // Failure: the message; LeftOut: the listing line as shown
    std::string why;    // LeftOut: why the entry cannot be listed
    std::size_t folder = 0;   // Subfolder: its index
    bool escaped = false;     // File, Subfolder: its name is written with escapes
};

struct FtpParallelWalk::Folder {
    Folder(std::string path_, std::string bytes_, WalkKey key_, std::size_t depth_)
        : path(std::move(path_)), bytes(std::move(bytes_)), key(std::move(key_)), depth(depth_) {}

    std::string path;    // texts, "\" between names, as the listing's paths
    std::string bytes;   // the server's bytes below the login folder, "/" between names
    WalkKey key;
    std::size_t depth = 1;   // the walked folder is at depth 1
    bool listed = false;
    bool failed = false;
    std::string error;
    std::deque<Item> items;   // those not yet put in the walk's order, first to come first
};

// ---- The walk

FtpParallelWalk::FtpParallelWalk(ListedFileSink& sink, const WalkOptions& options, const CancelToken& cancel,
                                 FtpListParser& parser, const LocalDateTime& today, const MonthNames& months,
                                 FtpNameDecoder decode, std::function<void()> pump)
    : sink_(sink), options_(options), cancel_(cancel), parser_(parser), today_(today), months_(months),
      decode_(std::move(decode)), pump_(std::move(pump)) {}

FtpParallelWalk::~FtpParallelWalk() = default;

void FtpParallelWalk::ListWithMlsd(std::int64_t utcToLocalTicks) {
    mlsd_ = true;
    utcToLocalTicks_ = utcToLocalTicks;
}

FtpListEntry FtpParallelWalk::ParseLine(const std::string& line) {
    return mlsd_ ? ParseMlsdLine(line) : parser_.Parse(line, today_);
}

// The bytes of each name of folder, as FtpWalk finds them: ASCII names as they are, others as
// their parent's listing wrote them (their UTF-8 bytes when no entry matches).
std::string FtpParallelWalk::ResolveFolderBytes(const std::string& folder, FtpFolderLister& lister) {
    std::string bytes;
    if (folder.empty()) return bytes;
    for (std::size_t start = 0; start <= folder.size();) {
        std::size_t cut = folder.find('\\', start);
        if (cut == std::string::npos) cut = folder.size();
        const std::string name = folder.substr(start, cut - start);
        start = cut + 1;
        const std::string nameBytes = FtpFolderNameBytes(
            name, [&] { return lister.ListFolder(bytes); }, [this](const std::string& line) { return ParseLine(line); },
            decode_, pump_);
        bytes = ChildServerPath(bytes, nameBytes);
    }
    return bytes;
}

// Reads a folder's listing as the sequential walk would meet its lines: files kept, subfolders
// handed to the connections, and the first failure (a line that does not parse, a folder too
// deep), after which the walk will read nothing of this folder.
void FtpParallelWalk::TakeListing(Folder& folder, const StringList& lines, FtpListingPool& pool) {
    folder.listed = true;
    const FtpLineParser parse = [this](const std::string& line) { return ParseLine(line); };
    const FtpFolderNames names(lines, parse, decode_);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        pump_();
        if (IsListingNoise(line)) continue;
        Item item;
        FtpListEntry entry;
        std::optional<std::string> why;
        try {
            why = WhyNotListable(parse, line, entry);
        } catch (const std::exception& e) {
            item.kind = Item::Failure;
            item.text = e.what();
        }
        if (why) {
            const std::string text = decode_(line);
            if (onUnreadable) {
                item.kind = Item::LeftOut;
                item.text = ShownListingLine(text);
                item.why = std::move(*why);
                folder.items.push_back(std::move(item));
                continue;
            }
            item.kind = Item::Failure;
            item.text = UnreadableEntryText(folder.path, text, *why);
        }
        if (item.kind != Item::Failure) {
            if (entry.IsDirectory && (entry.Name == "." || entry.Name == "..")) continue;
            std::string path = FtpChildPath(folder.path, names.Text(entry.Name, decode_, &item.escaped));
            if (!WalkTakesEntry(filter_, PathBelowFolder(path, root_), entry.IsDirectory)) continue;
            if (entry.IsDirectory && folder.depth > MaxFtpWalkDepth) {
                item.kind = Item::Failure;
                item.text = FtpTooDeepMessage(path);
            } else if (entry.IsDirectory && !FitsServerPath(entry.Name)) {
                unreachable_.push_back(std::move(path));
                continue;
            } else if (entry.IsDirectory) {
                auto child = std::make_unique<Folder>(std::move(path), ChildServerPath(folder.bytes, entry.Name),
                                                      ChildWalkKey(folder.key, index), folder.depth + 1);
                item.kind = Item::Subfolder;
                item.folder = folders_.size();
                pool.Schedule(child->key, item.folder, child->bytes, child->path);
                folders_.push_back(std::move(child));
            } else {
                item.file = FtpListedFile(std::move(path), entry, options_, months_,
                                          mlsd_ ? std::optional<std::int64_t>(utcToLocalTicks_) : std::nullopt);
            }
        }
        if (item.kind == Item::Failure) {
            pool.NeedNothingAfter(ChildWalkKey(folder.key, index));
            folder.items.push_back(std::move(item));
            return;
        }
        folder.items.push_back(std::move(item));
    }
}

void FtpParallelWalk::Walk(const std::string& folder, FtpWalkConnections connections) {
    root_ = folder;
    folders_.clear();
    unreachable_.clear();
    filesFound_ = 0;
    auto top = std::make_unique<Folder>(folder, ResolveFolderBytes(folder, *connections.first), WalkKey{}, 1);
    const std::size_t readAhead = ReadAheadPerConnection * static_cast<std::size_t>(std::clamp(connections.wanted, 1, MaxFtpConnections));
    FtpListingPool pool(std::move(connections), readAhead);
    const auto finish = [&] {
        pool.Stop(pump_);
        connectionsUsed_ = pool.MostConnected();
        // Notes made after the last look at the connections (the refusals told once every
        // connection asked for was answered) are told too.
        for (const std::string& note : pool.Collect(std::chrono::milliseconds(0)).notes)
            if (onNote) onNote(note);
    };
    try {
        pool.Schedule(top->key, 0, top->bytes, top->path);
        pool.Entered(top->key);
        folders_.push_back(std::move(top));
        std::size_t foldersDone = 0;
        // Listings that came: their subfolders go to the connections at once. What it returns:
        // why no connection is left, if none is.
        const auto takeNews = [&](std::chrono::milliseconds wait) {
            FtpListingPool::News news = pool.Collect(wait);
            if (news.fault) std::rethrow_exception(news.fault);
            for (std::string& note : news.notes)
                if (onNote) onNote(note);
            for (FtpListingPool::Listing& listing : news.listings) {
                Folder& listed = *folders_[listing.folder];
                if (listing.ok) {
                    TakeListing(listed, listing.lines, pool);
                } else {
                    listed.failed = true;
                    listed.error = std::move(listing.error);
                    pool.NeedNothingAfter(listed.key);
                }
            }
            return news.allLost;
        };
        // The walk's levels: the folders whose entries are being put in the walk's order, each
        // entry let go once it is.
        std::vector<std::size_t> levels{0};
        while (!levels.empty() && !cancel_.Requested()) {
            const std::size_t index = levels.back();
            Folder& current = *folders_[index];
            if (!current.listed && !current.failed) {
                const std::optional<std::string> allLost = takeNews(PumpInterval);
                if (allLost && !current.listed && !current.failed) throw FtpError(*allLost);
                pump_();
                continue;
            }
            if (current.failed) throw FtpError(WalkedFolderText(current.path) + " n'a pas pu être listé : " + current.error);
            if (current.items.empty()) {
                folders_[index].reset();   // no listing comes for it any more
                levels.pop_back();
                ++foldersDone;
                if (onProgress) onProgress(foldersDone, filesFound_);
                takeNews(std::chrono::milliseconds(0));   // keeps the connections busy
                if (!levels.empty()) pump_();   // the parent's entry of this folder is done
                continue;
            }
            Item item = std::move(current.items.front());
            current.items.pop_front();
            switch (item.kind) {
                case Item::Failure: throw std::runtime_error(item.text);
                case Item::LeftOut: onUnreadable(current.path, item.text, item.why); break;
                case Item::Subfolder:
                    if (item.escaped && onEscapedName) onEscapedName(folders_[item.folder]->path);
                    levels.push_back(item.folder);
                    pool.Entered(folders_[item.folder]->key);
                    break;
                case Item::File:
                    if (item.escaped && onEscapedName) onEscapedName(item.file.path);
                    sink_.Add(std::move(item.file));
                    ++filesFound_;
                    pump_();
                    break;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}
