// The FTP walk on several connections at once: folders reached by their path from the login
// folder (no change of folder up and down), listed by N connections each on a thread of its own,
// and their files handed to a sink on the caller's thread in the order of the sequential walk
// (FtpWalk): depth first, in the order of the server's listings. Whatever N, the files are the
// same, and so is a failure: the first one in that order, with the files before it handed on.
//
// The caller's thread parses every listing (the parser, the filter and the sink are its alone),
// hands the folders it finds to the connections, the earliest in the walk's order first, and keeps
// the window alive (pump) while it waits for them. A file waits only for the listings of the
// folders before it in the walk's order; it goes to the sink as soon as they are in, and the walk
// lets it go.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftp/ftp_list_parsers.h"
#include "ftp/ftp_walk.h"
#include "listing/listed_file.h"
#include "listing/listing_date.h"
#include "listing/path_filter.h"

class FtpListingPool;

// One logged-in connection of a parallel walk; one thread at a time uses it.
class FtpFolderLister {
public:
    virtual ~FtpFolderLister() = default;
    // The listing lines of the folder at pathBytes: its path below the login folder, the names as
    // the server's bytes with "/" between them, empty for the login folder. Throws on failure.
    virtual StringList ListFolder(const std::string& pathBytes) = 0;
    // False once the connection is lost (closed or cut by the server, timed out): a failure
    // while it is still connected is the folder's own (a refusal).
    virtual bool Connected() const = 0;
    // Asked from another thread: the operation under way ends soon (within a fraction of a second)
    // with a failure, and so does every later one.
    virtual void Interrupt() = 0;
};

// The connections of one walk.
struct FtpWalkConnections {
    // Logged in already; the walk starts on it.
    std::unique_ptr<FtpFolderLister> first;
    // Opens and logs in one more connection; runs on the thread that will use it. Throws when the
    // server refuses it (too many connections, a closed socket), and soon after stopping is set.
    std::function<std::unique_ptr<FtpFolderLister>(const std::atomic<bool>& stopping)> open;
    // How many connections to use at most, the first one included (1 to 16).
    int wanted = 1;
};

constexpr int MaxFtpConnections = 16;

class FtpParallelWalk {
public:
    // decode: the text of a name's bytes that are not UTF-8 (FtpSession::DecodeName; see
    // FtpFolderNames). The rest as FtpWalk.
    FtpParallelWalk(ListedFileSink& sink, const WalkOptions& options, const CancelToken& cancel, FtpListParser& parser,
                    const LocalDateTime& today, const MonthNames& months, FtpNameDecoder decode, std::function<void()> pump);
    ~FtpParallelWalk();
    FtpParallelWalk(const FtpParallelWalk&) = delete;
    FtpParallelWalk& operator=(const FtpParallelWalk&) = delete;

    // As FtpWalk::SetFilter.
    void SetFilter(const PathFilter* filter) { filter_ = filter && !filter->Empty() ? filter : nullptr; }
    // The listings are MLSD listings (dates UTC to the second, shown shifted by utcToLocalTicks).
    void ListWithMlsd(std::int64_t utcToLocalTicks);
    // Said to the user as the walk goes (French): connections that the server refused or lost, and
    // how many connections the walk went on with. Runs on the caller's thread.
    std::function<void(const std::string& text)> onNote;
    // After each folder whose entries are all in the listing: folders done so far and files found.
    std::function<void(std::size_t folders, std::size_t files)> onProgress;
    // As FtpWalk::SetUnreadableEntryHandler: with a handler, an entry that cannot be listed is left
    // out and handed to it (in the walk's order), and the walk goes on; without one, the walk fails
    // at it with the message that names the folder and the line.
    std::function<void(const std::string& folder, const std::string& line, const std::string& why)> onUnreadable;
    // As FtpWalk::SetEscapedNameHandler, in the walk's order.
    std::function<void(const std::string& path)> onEscapedName;

    // Walks folder (a path of texts below the login folder, "\" between names, empty for the login
    // folder) into the sink, from the login folder. A folder name that is not ASCII is sent as the
    // bytes its parent's listing wrote for it. Returns early, the files handed on so far with the
    // sink, when cancel is requested (the pump may request it; tested before each entry); the
    // connections are closed before it returns or throws.
    void Walk(const std::string& folder, FtpWalkConnections connections);

    // Folders of the walk that could not be entered: a name that no path can carry (it holds "/",
    // CR, LF or NUL). They are left out of the listing, the rest goes on.
    const StringList& UnreachableFolders() const { return unreachable_; }
    // Connections that served the walk at most at the same time.
    int ConnectionsUsed() const { return connectionsUsed_; }

private:
    struct Folder;
    struct Item;

    std::string ResolveFolderBytes(const std::string& folder, FtpFolderLister& lister);
    FtpListEntry ParseLine(const std::string& line);
    void TakeListing(Folder& folder, const StringList& lines, FtpListingPool& pool);

    ListedFileSink& sink_;
    WalkOptions options_;
    const CancelToken& cancel_;
    FtpListParser& parser_;
    LocalDateTime today_;
    MonthNames months_;
    FtpNameDecoder decode_;
    std::function<void()> pump_;
    const PathFilter* filter_ = nullptr;
    bool mlsd_ = false;
    std::int64_t utcToLocalTicks_ = 0;
    std::string root_;
    std::vector<std::unique_ptr<Folder>> folders_;   // by index; each stays where it is until done
    StringList unreachable_;
    std::size_t filesFound_ = 0;
    int connectionsUsed_ = 0;
};

// The number of connections a text names (1 to 16), or nothing.
std::optional<int> FtpConnectionsOf(std::string_view text);
