// The commands of the batch front end varnolet-cli (--liste, --rapport, --inventaire, --comparer),
// given what they write to, the files they read, the clock and the password of an FTP folder as
// parameters: the program's main passes the system's, tests pass their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "listing/listed_file.h"
#include "listing/local_walk.h"
#include "reports/report_comparison.h"
#include "ui/batch_options.h"
#include "ui/batch_streams.h"

// Exit codes: 0 complete (or no difference), 1 incomplete (or differences), 2 failure.
enum BatchExitCode { BatchComplete = 0, BatchIncomplete = 1, BatchDifferences = 1, BatchFailure = 2 };

// A run stopped before its end (Ctrl+C, the console closed): a failure, with nothing written.
class BatchInterrupted : public std::runtime_error {
public:
    BatchInterrupted() : std::runtime_error("Interrompu : rien n'a été écrit.") {}
};

// The stop of a run that nothing stops.
inline const CancelToken RunsToItsEnd;

// Where a run writes: its result and its messages.
class BatchOutput {
public:
    virtual ~BatchOutput() = default;
    // The result: into file (replaced once the result is whole) or, without one, standard output.
    virtual std::unique_ptr<BatchResult> OpenResult(const std::optional<std::string>& file) = 0;
    // A message on standard error, one line.
    virtual void Message(const std::string& text) = 0;
    // The text of --aide on standard output.
    virtual void Help(const std::string& text) = 0;
};

// What a run asks of the files named on its command line, and the code page of text files.
class BatchFiles : public TextCodePage {
public:
    // An absolute path of the system's form for a path as given (relative to the current folder).
    virtual std::string AbsolutePath(const std::string& path) const = 0;
    virtual bool IsFolder(const std::string& path) const = 0;
    virtual bool Exists(const std::string& path) const = 0;
    // At most maxBytes of the start of a file, or nothing when it cannot be read.
    virtual std::optional<std::string> ReadStart(const std::string& path, std::size_t maxBytes) const = 0;
    // A file's bytes from its start to its end, handed to onPiece a piece at a time (no file is held
    // whole); false when it cannot be opened or a read fails.
    virtual bool ReadInPieces(const std::string& path, const std::function<void(std::string_view piece)>& onPiece) const = 0;
    // Whether two existing paths name the same file.
    virtual bool SameFile(const std::string& a, const std::string& b) const = 0;
    // Whether two folder paths are equal with letter case ignored as the system ignores it.
    virtual bool SameFolderPath(const std::string& a, const std::string& b) const = 0;
};

// The moment, the time zone and the user's regional settings.
class BatchClock {
public:
    virtual ~BatchClock() = default;
    virtual LocalDateTime LocalNow() const = 0;
    virtual std::int64_t UtcNowSeconds() const = 0;
    virtual std::int64_t UtcToLocalTicks() const = 0;   // local time minus UTC, in file-time ticks
    // The same offset as it was (or will be) in force at a moment of local time, by the time zone's
    // rules: a report made in summer shows its files' dates with the summer offset.
    virtual std::int64_t UtcToLocalTicksAt(const LocalDateTime& localMoment) const {
        (void)localMoment;
        return UtcToLocalTicks();
    }
    virtual MonthNames Months() const = 0;
    virtual std::string NameKey(const std::string& name) const = 0;   // see NameKey
};

// The password of an FTP folder: asked only when a server is listed.
class PasswordSource {
public:
    virtual ~PasswordSource() = default;
    // Throws std::runtime_error with a French message when there is none.
    virtual std::string FtpPassword() = 0;
};

// What a walk was asked for beside the files' paths.
struct WalkRequest {
    WalkOptions options;
    bool inventory = false;                // exact UTC dates wanted (MLSD on a server that has it)
    const PathFilter* filter = nullptr;
    LocalWalk::KnownDigest knownDigest;    // local walks with digests only
};

// What a walk could not cover, beside the files it handed on.
struct WalkReport {
    std::string ftpHost;
    std::vector<UnreadableFolder> unreadableFolders;
    std::vector<UnreadableFile> unreadableFiles;
    StringList skippedLinks;
    StringList escapedNames;       // files and folders whose names are written with escapes
    bool rootUnreadable = false;   // the listed folder itself could not be opened
};

// The listing of an ftp:// folder (command.ftp), each file handed to sink in the walk's order.
// Throws with a French message when the listing fails.
class FtpFolderWalk {
public:
    virtual ~FtpFolderWalk() = default;
    virtual void Walk(const BatchCommand& command, const WalkRequest& request, PasswordSource& password,
                      BatchOutput& output, ListedFileSink& sink, WalkReport& report) = 0;
};

struct BatchEnvironment {
    BatchOutput& output;
    BatchFiles& files;
    LocalFileSystem& walkedFiles;   // what local walks read
    BatchClock& clock;
    PasswordSource& password;
    FtpFolderWalk& ftp;
    // Requested from another thread: the walks stop, and the run ends with BatchInterrupted's message.
    const CancelToken& stop = RunsToItsEnd;
};

// Runs the command line (the arguments after the program's name, UTF-8); the exit code.
int RunBatch(const std::vector<std::string>& arguments, BatchEnvironment& environment);
