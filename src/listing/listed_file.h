// What a walk finds: one record per file, handed in the walk's order to a sink that the caller
// gives it. What the window keeps, a report, an inventory and the batch front end's output are sinks.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// How finely a file's date is known: local files to the second, FTP listings to the minute, or to
// the day for the dates a listing shows with a year and no time.
enum class DatePrecision { Second, Minute, Day };

// What an inventory keeps of a file beside its path and digest.
struct FileFacts {
    std::int64_t size = 0;           // bytes
    std::int64_t modifiedUtc = 0;    // seconds since 1 January 1970, UTC
    DatePrecision precision = DatePrecision::Second;
    bool operator==(const FileFacts&) const = default;
};

// One file of a walk.
struct ListedFile {
    // As the listing shows it: local, the listed folder, "\" and the path below it; FTP, the path
    // below the login folder, "\" between names.
    std::string path;
    std::string dateText;   // the listing's date text (ListingDateFormat) while WalkOptions::dateTexts
    std::string digest;     // while WalkOptions::digests: 32 hexadecimal digits, or "illisible"
    FileFacts facts;        // always
};

// The path of a listed file below the listed folder: folderPath is the folder as the walk was given
// it, empty for the FTP login folder (whose files' paths are already below it).
inline std::string_view PathBelowFolder(std::string_view filePath, std::string_view folderPath) {
    if (folderPath.empty()) return filePath;
    const std::size_t start = folderPath.size() + 1;   // the folder and the "\" after it
    return start < filePath.size() ? filePath.substr(start) : std::string_view();
}

// What a walk works out for each file beside its path and facts.
struct WalkOptions {
    bool dateTexts = true;
    bool digests = false;   // local walks only: a walk of a server reads no file
};

// Where a walk puts its files, one at a time, in the walk's order.
class ListedFileSink {
public:
    virtual ~ListedFileSink() = default;
    virtual void Add(ListedFile&& file) = 0;
};

// Asked by the user ("Annuler", from the message pump) or by another thread; a walk tests it
// before each entry and returns early once it is set.
class CancelToken {
public:
    void Request() { requested_.store(true, std::memory_order_relaxed); }
    bool Requested() const { return requested_.load(std::memory_order_relaxed); }
    // Before the next piece of work that the same request must not stop.
    void Reset() { requested_.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> requested_{false};
};
