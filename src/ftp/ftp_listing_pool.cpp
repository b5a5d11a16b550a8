#include "ftp/ftp_listing_pool.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "ftp/ftp_reply.h"

namespace {

std::string ConnectionsText(int count) { return std::to_string(count) + (count == 1 ? " connexion" : " connexions"); }

}  // namespace

std::string WalkedFolderText(const std::string& path) {
    return path.empty() ? "Le dossier de départ" : "Le dossier « " + path + " »";
}

WalkKey ChildWalkKey(const WalkKey& parent, std::size_t index) {
    WalkKey key = parent;
    for (int shift = 24; shift >= 0; shift -= 8) key += static_cast<char>((index >> shift) & 0xFF);
    return key;
}

FtpListingPool::FtpListingPool(FtpWalkConnections connections, std::size_t readAhead)
    : open_(std::move(connections.open)), readAhead_(std::max<std::size_t>(readAhead, 1)) {
    const int wanted = std::clamp(connections.wanted, 1, MaxFtpConnections);
    wanted_ = alive_ = running_ = wanted;
    opening_ = wanted - 1;
    threads_.reserve(static_cast<std::size_t>(wanted));
    int started = 0;
    try {
        threads_.emplace_back([this, first = std::move(connections.first)]() mutable { Work(0, std::move(first)); });
        for (started = 1; started < wanted; ++started) threads_.emplace_back([this, id = started] { Work(id, nullptr); });
    } catch (...) {
        // The system gave no more threads: those started are stopped and joined.
        {
            std::lock_guard lock(mutex_);
            running_ -= wanted - started;
            alive_ -= wanted - started;
            opening_ -= wanted - started;
        }
        Stop({});
        throw;
    }
}

void FtpListingPool::Schedule(const WalkKey& key, std::size_t folder, const std::string& bytes, const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        queue_.emplace(key, Job{folder, bytes, path});
        ahead_.insert(key);
    }
    work_.notify_all();
}

void FtpListingPool::Entered(const WalkKey& key) {
    {
        std::lock_guard lock(mutex_);
        ahead_.erase(key);
        listedAhead_.erase(key);
    }
    work_.notify_all();
}

void FtpListingPool::NeedNothingAfter(const WalkKey& key) {
    std::lock_guard lock(mutex_);
    if (!horizon_ || key < *horizon_) horizon_ = key;
}

FtpListingPool::News FtpListingPool::Collect(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    news_.wait_for(lock, wait, [this] {
        return !listings_.empty() || !notes_.empty() || (alive_ == 0 && !allLostTold_) || (fault_ && !faultTold_);
    });
    News news;
    news.listings.assign(std::make_move_iterator(listings_.begin()), std::make_move_iterator(listings_.end()));
    listings_.clear();
    news.notes = std::move(notes_);
    notes_.clear();
    if (alive_ == 0) {
        allLostTold_ = true;
        news.allLost = lastLoss_;
    }
    if (fault_) {
        faultTold_ = true;
        news.fault = fault_;
    }
    return news;
}

int FtpListingPool::MostConnected() const {
    std::lock_guard lock(mutex_);
    return mostConnected_;
}

void FtpListingPool::Stop(const std::function<void()>& pump) {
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
        if (news_.wait_for(lock, std::chrono::milliseconds(15), [this] { return running_ == 0; })) break;
        lock.unlock();
        if (pump) pump();
    }
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

// ---- One connection's thread

void FtpListingPool::Work(int id, std::unique_ptr<FtpFolderLister> lister) {
    struct Leaving {
        FtpListingPool& pool;
        ~Leaving() { pool.Exited(); }
    } leaving{*this};
    try {
        if (!lister) {
            try {
                lister = open_(stopFlag_);
            } catch (const FtpError& e) {
                Taken none;
                Retire(none, e.what(), {}, false);
                Opened(std::string(e.what()));
                return;
            }
            Opened(std::nullopt);
        }
        if (Register(lister.get())) ListFolders(id, lister);
        Close(std::move(lister));
    } catch (...) {
        // Anything else ends the walk: the caller's thread throws it again.
        Fault(std::current_exception());
        Close(std::move(lister));
    }
}

// The folders one after the other, one command at a time, until the walk stops or the connection
// is given up.
void FtpListingPool::ListFolders(int id, std::unique_ptr<FtpFolderLister>& lister) {
    while (Taken job = NextJob(id)) {
        std::string why;
        bool lost = false;
        try {
            StringList lines = lister->ListFolder(job->second.bytes);
            Post({job->second.folder, true, std::move(lines), {}});
            continue;
        } catch (const FtpDataConnectionRefused& e) {
            if (Stopping()) return;
            why = e.what();
            // Connections still opening hold places on the server, and may yet be refused: whether
            // this one is the last is known once they are answered. The folder is asked again.
            if (WaitForOpenings()) {
                Requeue(job);
                continue;
            }
            if (RetireUnlessLast(job, why)) {
                // Closed at once: the server counts the connection until it is.
                Close(std::move(lister));
                Closed();
                return;
            }
            // The last connection: a connection given up may still hold the server's place.
            if (WaitForClosings()) {
                Requeue(job);
                continue;
            }
            FolderFailed(id, job, why);
        } catch (const FtpError& e) {
            if (Stopping()) return;
            why = e.what();
            lost = dynamic_cast<const FtpConnectionLost*>(&e) != nullptr;
            FolderFailed(id, job, why);
        }
        if (!lister->Connected() && !Reopen(lister, why, lost)) return;
    }
}

// A connection closed after its failure is opened again; false when it cannot be (or the walk
// stops), the connection then given up.
bool FtpListingPool::Reopen(std::unique_ptr<FtpFolderLister>& lister, const std::string& why, bool lost) {
    Unregister(lister.get());
    lister.reset();
    try {
        lister = open_(stopFlag_);
    } catch (const FtpError& refused) {
        Taken none;
        Retire(none, why + " La connexion n'a pas pu être rouverte : " + refused.what(),
               "Une connexion fermée n'a pas pu être rouverte (" + std::string(refused.what()) + ")");
        return false;
    }
    if (lost) Note("Une connexion a été perdue (" + why + ") : elle a été rouverte.");
    return Register(lister.get());
}

FtpListingPool::Taken FtpListingPool::NextJob(int id) {
    std::unique_lock lock(mutex_);
    std::optional<Queue::iterator> next;
    work_.wait(lock, [&] { return stopping_ || (next = Eligible(id)).has_value(); });
    if (stopping_) return std::nullopt;
    Taken job = std::make_pair((*next)->first, std::move((*next)->second));
    queue_.erase(*next);
    if (ahead_.contains(job->first)) listedAhead_.insert(job->first);
    return job;
}

// The earliest folder of the queue that connection id may list now: before the folder the walk
// fails at, not one that failed on this connection while another connection is left, and either
// the folder the walk waits for (no folder known and not reached before it) or one ahead of the
// walk while fewer than readAhead folders are listed or being listed ahead of it.
std::optional<FtpListingPool::Queue::iterator> FtpListingPool::Eligible(int id) {
    for (auto candidate = queue_.begin(); candidate != queue_.end(); ++candidate) {
        if (horizon_ && *horizon_ < candidate->first) return std::nullopt;
        const bool awaited = ahead_.empty() || !(*ahead_.begin() < candidate->first);
        if (!awaited && listedAhead_.size() >= readAhead_) return std::nullopt;
        if (candidate->second.avoid == id && alive_ > 1) continue;
        return candidate;
    }
    return std::nullopt;
}

// A folder's failure: asked once more (on another connection where there is one), then the walk's.
void FtpListingPool::FolderFailed(int id, Taken& job, const std::string& why) {
    {
        std::lock_guard lock(mutex_);
        if (job->second.failures > 0) {
            listings_.push_back({job->second.folder, false, {}, why});
            news_.notify_all();
            return;
        }
        ++job->second.failures;
        job->second.avoid = id;
        heldNotes_.push_back(WalkedFolderText(job->second.path) + " n'a pas pu être listé (" + why +
                             ") : il est demandé une seconde fois.");
        PutBack(job);
        news_.notify_all();
    }
    work_.notify_all();
}

// A refused data connection gives the connection up, its folder asked again, unless it is the last
// one left (true when it was given up).
bool FtpListingPool::RetireUnlessLast(Taken& job, const std::string& why) {
    {
        // Counted down with the check: two connections refused at once never both give up as if
        // the other were left.
        std::lock_guard lock(mutex_);
        if (alive_ <= 1) return false;
        ++closing_;
        RetireCounted(job, why, "Le serveur a refusé une connexion de données (" + why + ")", true);
    }
    work_.notify_all();
    return true;
}

void FtpListingPool::Closed() {
    {
        std::lock_guard lock(mutex_);
        --closing_;
    }
    work_.notify_all();
}

// Whether connections asked for at the start were still opening: true once each is opened or
// refused (or the walk stops).
bool FtpListingPool::WaitForOpenings() {
    std::unique_lock lock(mutex_);
    if (opening_ == 0) return false;
    work_.wait(lock, [this] { return opening_ == 0 || stopping_; });
    return true;
}

// Whether connections given up were still closing: true once they are (or the walk stops).
bool FtpListingPool::WaitForClosings() {
    std::unique_lock lock(mutex_);
    if (closing_ == 0) return false;
    work_.wait(lock, [this] { return closing_ == 0 || stopping_; });
    return true;
}

// The folder goes back to the queue as it was, its failures not counted.
void FtpListingPool::Requeue(Taken& job) {
    {
        std::lock_guard lock(mutex_);
        PutBack(job);
    }
    work_.notify_all();
}

// The folder goes back to the queue, no longer listed ahead of the walk (the lock held).
void FtpListingPool::PutBack(Taken& job) {
    listedAhead_.erase(job->first);
    queue_.emplace(job->first, std::move(job->second));
}

// A connection is given up; its folder, if any, goes back to the queue as it was. note: said with
// the number of connections left (nothing when empty, or when none is left: the walk then fails).
// A connection refused at the start (lost false) is no loss: the walk that has none left fails
// with the last loss of a connection that worked.
void FtpListingPool::Retire(Taken& job, const std::string& why, const std::string& note, bool lost) {
    {
        std::lock_guard lock(mutex_);
        RetireCounted(job, why, note, lost);
    }
    work_.notify_all();
}

// Retire with the lock held.
void FtpListingPool::RetireCounted(Taken& job, const std::string& why, const std::string& note, bool lost) {
    --alive_;
    if (lost || lastLoss_.empty()) lastLoss_ = why;
    if (job && alive_ > 0) PutBack(job);
    if (alive_ > 0 && !stopping_ && !note.empty())
        heldNotes_.push_back(note + " : le listage continue avec " + ConnectionsText(alive_) + ".");
    if (alive_ == 0) heldNotes_.clear();   // the walk fails with the loss: that alone is told
    news_.notify_all();
}

// One more connection asked at the start has been opened, or refused (with the server's words).
void FtpListingPool::Opened(const std::optional<std::string>& refusal) {
    std::lock_guard lock(mutex_);
    --opening_;
    work_.notify_all();   // a connection waiting for the openings' answers
    // A connection still opening when the walk stopped was not refused: the walk let it go.
    if (refusal && !stopping_) {
        ++refused_;
        if (firstRefusal_.empty()) firstRefusal_ = *refusal;
    }
    if (opening_ > 0 || refused_ == 0 || stopping_) return;
    std::string note = "Le serveur a refusé " + std::to_string(refused_) + " des " + std::to_string(wanted_) +
                       " connexions demandées (" + firstRefusal_ + ")";
    notes_.push_back(alive_ > 0 ? note + " : le listage continue avec " + ConnectionsText(alive_) + "." : note + ".");
    news_.notify_all();
}

// Whether the connection may be used: false once the walk stops (it is then interrupted).
bool FtpListingPool::Register(FtpFolderLister* lister) {
    std::lock_guard lock(mutex_);
    listers_.push_back(lister);
    mostConnected_ = std::max(mostConnected_, static_cast<int>(listers_.size()));
    if (stopping_) lister->Interrupt();
    return !stopping_;
}

void FtpListingPool::Unregister(FtpFolderLister* lister) {
    std::lock_guard lock(mutex_);
    if (const auto found = std::find(listers_.begin(), listers_.end(), lister); found != listers_.end()) listers_.erase(found);
}

void FtpListingPool::Close(std::unique_ptr<FtpFolderLister> lister) {
    if (!lister) return;
    Unregister(lister.get());
    lister.reset();   // the connection ends (QUIT) on this thread
}

// A note on a loss, told once a listing has succeeded after it (the walk goes on indeed).
void FtpListingPool::Note(std::string text) {
    std::lock_guard lock(mutex_);
    heldNotes_.push_back(std::move(text));
    news_.notify_all();
}

void FtpListingPool::Post(Listing listing) {
    std::lock_guard lock(mutex_);
    if (listing.ok) {
        notes_.insert(notes_.end(), std::make_move_iterator(heldNotes_.begin()), std::make_move_iterator(heldNotes_.end()));
        heldNotes_.clear();
    }
    listings_.push_back(std::move(listing));
    news_.notify_all();
}

void FtpListingPool::Fault(std::exception_ptr fault) {
    std::lock_guard lock(mutex_);
    if (!fault_) fault_ = std::move(fault);
    news_.notify_all();
}

bool FtpListingPool::Stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void FtpListingPool::Exited() {
    std::lock_guard lock(mutex_);
    --running_;
    news_.notify_all();
}
