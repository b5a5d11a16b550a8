#include "ftp/ftp_parallel_walk.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "ftp/ftp_reply.h"
#include "ftp/ftp_server_paths.h"
#include "ftp/ftp_walk.h"
#include "text/integers.h"

namespace {

// How long the caller's thread waits for news of the connections before it lets the window live.
constexpr auto PumpInterval = std::chrono::milliseconds(15);

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A folder's place in the walk's order: the index of its line in each listing from the walked
// folder down. Keys compare as the sequential walk meets the folders.
using WalkKey = std::vector<std::uint32_t>;

std::string ConnectionsText(int count) { return std::to_string(count) + (count == 1 ? " connexion" : " connexions"); }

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

// ---- The connections' threads

// Hands the folders to list to the connections' threads, the earliest in the walk's order first,
// and brings their listings back. A connection that the server refuses at the start lowers the
// number of connections; one lost during the walk is replaced once, and its folder listed again.
class FtpParallelWalk::Pool {
public:
    struct Listing {
        std::size_t folder;
        bool ok;
        StringList lines;
        std::string error;
    };
    struct News {
        std::vector<Listing> listings;
        StringList notes;
        std::optional<std::string> allLost;   // no connection is left: why
    };

    explicit Pool(FtpWalkConnections connections) : open_(std::move(connections.open)) {
        const int wanted = std::clamp(connections.wanted, 1, MaxFtpConnections);
        wanted_ = alive_ = running_ = wanted;
        opening_ = wanted - 1;
        threads_.emplace_back([this, first = std::move(connections.first)]() mutable { Work(std::move(first)); });
        for (int i = 1; i < wanted; ++i) threads_.emplace_back([this] { Work(nullptr); });
    }
    ~Pool() { Stop({}); }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void Schedule(const WalkKey& key, std::size_t folder, const std::string& bytes) {
        {
            std::lock_guard lock(mutex_);
            queue_.emplace(key, Job{folder, bytes});
        }
        work_.notify_one();
    }

    // No folder after key in the walk's order will be needed: the walk fails at key.
    void NeedNothingAfter(const WalkKey& key) {
        std::lock_guard lock(mutex_);
        if (!horizon_ || key < *horizon_) horizon_ = key;
    }

    // What came since the last call, waiting up to `wait` for something.
    News Collect(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        news_.wait_for(lock, wait, [this] { return !listings_.empty() || !notes_.empty() || (alive_ == 0 && !allLostTold_); });
        News news;
        news.listings.assign(std::make_move_iterator(listings_.begin()), std::make_move_iterator(listings_.end()));
        listings_.clear();
        news.notes = std::move(notes_);
        notes_.clear();
        if (alive_ == 0) {
            allLostTold_ = true;
            news.allLost = lastLoss_;
        }
        return news;
    }

    int MostConnected() const {
        std::lock_guard lock(mutex_);
        return mostConnected_;
    }

    // Ends every connection's work (an operation under way is interrupted), lets the threads close
    // their connections and waits for them, pump running meanwhile.
    void Stop(const std::function<void()>& pump) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_ && threads_.empty()) return;
            stopping_ = true;
            stopFlag_ = true;
            for (FtpFolderLister* lister : listers_) lister->Interrupt();
        }
        work_.notify_all();
        for (;;) {
            std::unique_lock lock(mutex_);
            if (news_.wait_for(lock, PumpInterval, [this] { return running_ == 0; })) break;
            lock.unlock();
            if (pump) pump();
        }
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
    }

private:
    struct Job {
        std::size_t folder;
        std::string bytes;
    };

    void Note(std::string text) {
        std::lock_guard lock(mutex_);
        notes_.push_back(std::move(text));
        news_.notify_all();
    }

    void Post(Listing listing) {
        std::lock_guard lock(mutex_);
        listings_.push_back(std::move(listing));
        news_.notify_all();
    }

    std::optional<std::pair<WalkKey, Job>> NextJob() {
        std::unique_lock lock(mutex_);
        const auto ready = [this] { return !queue_.empty() && (!horizon_ || !(*horizon_ < queue_.begin()->first)); };
        work_.wait(lock, [&] { return stopping_ || ready(); });
        if (stopping_) return std::nullopt;
        auto job = std::make_pair(queue_.begin()->first, std::move(queue_.begin()->second));
        queue_.erase(queue_.begin());
        return job;
    }

    // Whether the connection may be used: false once the walk stops (it is then interrupted).
    bool Register(FtpFolderLister* lister) {
        std::lock_guard lock(mutex_);
        listers_.push_back(lister);
        mostConnected_ = std::max(mostConnected_, static_cast<int>(listers_.size()));
        if (stopping_) lister->Interrupt();
        return !stopping_;
    }
    void Unregister(FtpFolderLister* lister) {
        std::lock_guard lock(mutex_);
        listers_.erase(std::find(listers_.begin(), listers_.end(), lister));
    }

    // One more connection asked at the start has been opened, or refused (with the server's words).
    void Opened(const std::string* refusal) {
        std::lock_guard lock(mutex_);
        --opening_;
        // A connection still opening when the walk stopped was not refused: the walk let it go.
        if (refusal && !stopping_) {
            ++refused_;
            if (firstRefusal_.empty()) firstRefusal_ = *refusal;
        }
        if (opening_ > 0 || refused_ == 0) return;
        notes_.push_back("Le serveur a refusé " + std::to_string(refused_) + " des " + std::to_string(wanted_) +
                         " connexions demandées (" + firstRefusal_ + ") : le listage continue avec " +
                         ConnectionsText(wanted_ - refused_) + ".");
        news_.notify_all();
    }

    // A connection is gone for good; its folder, if any, goes to another one, or fails when none
    // is left.
    // atStart: refused at the start, which Opened tells.
    void Retire(const std::optional<std::pair<WalkKey, Job>>& job, const std::string& why, bool atStart = false) {
        {
            std::lock_guard lock(mutex_);
            --alive_;
            lastLoss_ = why;
            if (job && alive_ > 0) queue_.emplace(job->first, job->second);
            if (alive_ > 0 && !stopping_ && !atStart)
                notes_.push_back("Une connexion perdue n'a pas pu être remplacée (" + why + ") : le listage continue avec " +
                                 ConnectionsText(alive_) + ".");
            news_.notify_all();
        }
        work_.notify_all();
    }

    bool Stopping() const {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    void Exited() {
        std::lock_guard lock(mutex_);
        --running_;
        news_.notify_all();
    }

    // One connection's thread: its folders one after the other, one command at a time.
    void Work(std::unique_ptr<FtpFolderLister> lister) {
        struct Leaving {
            Pool& pool;
            ~Leaving() { pool.Exited(); }
        } leaving{*this};
        if (!lister) {
            try {
                lister = open_(stopFlag_);
            } catch (const std::exception& e) {
                const std::string refusal = e.what();
                Opened(&refusal);
                Retire(std::nullopt, refusal, true);
                return;
            }
            Opened(nullptr);
        }
        if (!Register(lister.get())) return Close(std::move(lister));
        bool replaced = false;
        while (std::optional<std::pair<WalkKey, Job>> job = NextJob()) {
            for (;;) {
                try {
                    StringList lines = lister->ListFolder(job->second.bytes);
                    Post({job->second.folder, true, std::move(lines), {}});
                    break;
                } catch (const std::exception& e) {
                    if (Stopping()) return Close(std::move(lister));
                    if (lister->Connected()) {
                        Post({job->second.folder, false, {}, e.what()});
                        break;
                    }
                    const std::string lost = e.what();
                    Unregister(lister.get());
                    lister.reset();
                    if (replaced) {
                        Retire(job, lost);
                        return;
                    }
                    replaced = true;
                    try {
                        lister = open_(stopFlag_);
                    } catch (const std::exception& refused) {
                        Retire(job, lost + " ; " + refused.what());
                        return;
                    }
                    Note("Une connexion a été perdue (" + lost + ") : elle est remplacée, et son dossier listé de nouveau.");
                    if (!Register(lister.get())) return Close(std::move(lister));
                }
            }
        }
        Close(std::move(lister));
    }

    void Close(std::unique_ptr<FtpFolderLister> lister) {
        if (!lister) return;
        Unregister(lister.get());
        lister.reset();   // the connection ends (QUIT) on this thread
    }

    std::function<std::unique_ptr<FtpFolderLister>(const std::atomic<bool>&)> open_;
    std::atomic<bool> stopFlag_{false};
    mutable std::mutex mutex_;
    std::condition_variable work_, news_;
    std::map<WalkKey, Job> queue_;
    std::optional<WalkKey> horizon_;
    std::deque<Listing> listings_;
    StringList notes_;
    std::vector<FtpFolderLister*> listers_;
    std::vector<std::thread> threads_;
    int wanted_ = 1, alive_ = 1, opening_ = 0, refused_ = 0, mostConnected_ = 0;
    int running_ = 0;
    std::string firstRefusal_, lastLoss_;
    bool stopping_ = false, allLostTold_ = false;
};

// ---- The walk

FtpParallelWalk::FtpParallelWalk(ListedFileSink& sink, const WalkOptions& options, const CancelToken& cancel,
                                 FtpListParser& parser, const LocalDateTime& today, const MonthNames& months,
                                 std::function<std::string(std::string_view)> decode, std::function<void()> pump)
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
        const std::string nameBytes =
            IsAscii(name) ? name
                          : ListedFolderBytes(lister.ListFolder(bytes), name,
                                              [this](const std::string& line) { return ParseLine(line); }, decode_, pump_)
                                .value_or(name);
        bytes = ChildServerPath(bytes, nameBytes);
    }
    return bytes;
}

// Reads a folder's listing as the sequential walk would meet its lines: files kept, subfolders
// handed to the connections, and the first failure (a line that does not parse, a folder too
// deep), after which the walk will read nothing of this folder.
void FtpParallelWalk::TakeListing(Folder& folder, const StringList& lines, Pool& pool) {
    folder.listed = true;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        pump_();
        if (IsListingNoise(line)) continue;
        Item item;
        FtpListEntry entry;
        std::optional<std::string> why;
        try {
            why = WhyNotListable([this](const std::string& l) { return ParseLine(l); }, line, entry);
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
            std::string path = FtpChildPath(folder.path, decode_(entry.Name));
            if (!WalkTakesEntry(filter_, PathBelowFolder(path, root_), entry.IsDirectory)) continue;
            if (entry.IsDirectory && folder.depth > MaxFtpWalkDepth) {
                item.kind = Item::Failure;
                item.text = FtpTooDeepMessage(path);
            } else if (entry.IsDirectory && !FitsServerPath(entry.Name)) {
                unreachable_.push_back(std::move(path));
                continue;
            } else if (entry.IsDirectory) {
                auto child = std::make_unique<Folder>(std::move(path), ChildServerPath(folder.bytes, entry.Name), folder.key, folder.depth + 1);
                child->key.push_back(static_cast<std::uint32_t>(index));
                item.kind = Item::Subfolder;
                item.folder = folders_.size();
                pool.Schedule(child->key, item.folder, child->bytes);
                folders_.push_back(std::move(child));
            } else {
                item.file = FtpListedFile(std::move(path), entry, options_, months_,
                                          mlsd_ ? std::optional<std::int64_t>(utcToLocalTicks_) : std::nullopt);
            }
        }
        if (item.kind == Item::Failure) {
            WalkKey at = folder.key;
            at.push_back(static_cast<std::uint32_t>(index));
            pool.NeedNothingAfter(at);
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
    Pool pool(std::move(connections));
    const auto finish = [&] {
        pool.Stop(pump_);
        connectionsUsed_ = pool.MostConnected();
        // Notes made after the last look at the connections (the refusals told once every
        // connection asked for was answered) are told too.
        for (const std::string& note : pool.Collect(std::chrono::milliseconds(0)).notes)
            if (onNote) onNote(note);
    };
    try {
        pool.Schedule(top->key, 0, top->bytes);
        folders_.push_back(std::move(top));
        std::size_t foldersDone = 0;
        // Listings that came: their subfolders go to the connections at once. What it returns:
        // why no connection is left, if none is.
        const auto takeNews = [&](std::chrono::milliseconds wait) {
            Pool::News news = pool.Collect(wait);
            for (std::string& note : news.notes)
                if (onNote) onNote(note);
            for (Pool::Listing& listing : news.listings) {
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
            if (current.failed) throw FtpError(current.error);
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
                case Item::Subfolder: levels.push_back(item.folder); break;
                case Item::File:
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
