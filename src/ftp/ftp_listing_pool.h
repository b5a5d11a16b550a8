// The connections of a parallel FTP walk and their threads: folders handed to them in the walk's
// order, no more than a number of them listed ahead of the walk (so that memory does not grow with
// the tree), and their listings brought back to the caller's thread. What a failure costs:
// - a folder whose listing fails (refused, timed out, cut, its connection lost) is asked once more,
//   on another connection where there is one; its second failure is the folder's;
// - a connection whose server refuses its data connection (a server that limits its connections)
//   is closed and the walk goes on with one fewer, its folder asked again; the last connection left
//   takes such a refusal as its folder's failure;
// - a connection that is closed (lost, or closed by the client after a time-out) is opened again;
//   when it cannot be, the walk goes on with one fewer, and fails once none is left.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ftp/ftp_parallel_walk.h"

// A folder's place in the walk's order: the index of its line in each listing from the walked
// folder down, each as 4 bytes, most significant first. Keys compare (as byte strings) as the
// sequential walk meets the folders.
using WalkKey = std::string;

// The key of the entry at index of the listing of the folder whose key is parent.
// "Le dossier « a\b »" for a folder below the walked one (its path as the listing's paths have it),
// "Le dossier de départ" for the walked folder itself.
std::string WalkedFolderText(const std::string& path);

WalkKey ChildWalkKey(const WalkKey& parent, std::size_t index);

class FtpListingPool {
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
        std::exception_ptr fault;             // what a connection's thread threw that is no FtpError
    };

    // The connections start at once, each on a thread of its own; at most readAhead folders are
    // listed ahead of the walk's position, besides the one it waits for.
    FtpListingPool(FtpWalkConnections connections, std::size_t readAhead);
    ~FtpListingPool() { Stop({}); }
    FtpListingPool(const FtpListingPool&) = delete;
    FtpListingPool& operator=(const FtpListingPool&) = delete;

    // A folder to list: its key, its index for the caller, its server path and its path as the
    // notes name it.
    void Schedule(const WalkKey& key, std::size_t folder, const std::string& bytes, const std::string& path);
    // The walk has reached the folder: it no longer counts as ahead of the walk.
    void Entered(const WalkKey& key);
    // No folder after key in the walk's order will be needed: the walk fails at key.
    void NeedNothingAfter(const WalkKey& key);
    // What came since the last call, waiting up to `wait` for something.
    News Collect(std::chrono::milliseconds wait);
    // Connections that served the walk at most at the same time.
    int MostConnected() const;
    // Ends every connection's work (an operation under way is interrupted), lets the threads close
    // their connections and joins them, pump running meanwhile.
    void Stop(const std::function<void()>& pump);

private:
    struct Job {
        std::size_t folder = 0;
        std::string bytes, path;
        int failures = 0;
        int avoid = -1;   // the connection on which it failed: another one takes it where there is one
    };
    using Queue = std::map<WalkKey, Job>;
    using Taken = std::optional<std::pair<WalkKey, Job>>;

    void Work(int id, std::unique_ptr<FtpFolderLister> lister);
    void ListFolders(int id, std::unique_ptr<FtpFolderLister>& lister);
    bool Reopen(std::unique_ptr<FtpFolderLister>& lister, const std::string& why, bool lost);
    Taken NextJob(int id);
    std::optional<Queue::iterator> Eligible(int id);
    void FolderFailed(int id, Taken& job, const std::string& why);
    bool RetireUnlessLast(Taken& job, const std::string& why);
    void Closed();
    bool WaitForOpenings();
    bool WaitForClosings();
    void Requeue(Taken& job);
    void PutBack(Taken& job);
    void Retire(Taken& job, const std::string& why, const std::string& note, bool lost = true);
    void RetireCounted(Taken& job, const std::string& why, const std::string& note, bool lost);
    void Opened(const std::optional<std::string>& refusal);
    bool Register(FtpFolderLister* lister);
    void Unregister(FtpFolderLister* lister);
    void Close(std::unique_ptr<FtpFolderLister> lister);
    void Note(std::string text);
    void Post(Listing listing);
    void Fault(std::exception_ptr fault);
    bool Stopping() const;
    void Exited();

    std::function<std::unique_ptr<FtpFolderLister>(const std::atomic<bool>&)> open_;
    const std::size_t readAhead_;
    std::atomic<bool> stopFlag_{false};
    mutable std::mutex mutex_;
    std::condition_variable work_, news_;
    Queue queue_;
    std::set<WalkKey> ahead_;         // folders known and not yet reached by the walk
    std::set<WalkKey> listedAhead_;   // those of them listed or being listed
    std::optional<WalkKey> horizon_;
    std::deque<Listing> listings_;
    StringList notes_;
    StringList heldNotes_;   // on losses, until a listing succeeds after them (none when every connection is lost)
    std::exception_ptr fault_;
    std::vector<FtpFolderLister*> listers_;
    std::vector<std::thread> threads_;
    int wanted_ = 1, alive_ = 1, opening_ = 0, refused_ = 0, mostConnected_ = 0;
    int running_ = 0;
    int closing_ = 0;   // connections given up on a refused data connection, not closed yet
    std::string firstRefusal_, lastLoss_;
    bool stopping_ = false, allLostTold_ = false, faultTold_ = false;
};
