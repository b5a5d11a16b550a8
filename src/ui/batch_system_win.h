// What the batch front end's commands are given when the program runs: the console and its
// standard handles, the real files, the system's clock and regional settings, the password from
// the environment or the console, and FTP listings over the network.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/batch_run.h"

// Ctrl+C, Ctrl+Break, the console closed, the user logging off or the system shutting down: the
// run stops as on a failure instead of being ended where it stands (its temporary files removed, a
// --sortie file untouched, a message, exit code 2). The first call installs the handler, for the
// rest of the process, and gives the request that it makes: walks and readings test it and unwind
// (BatchInterrupted), and the program's main thread ends the process.
const CancelToken& StopOnConsoleControl();

// Messages to the console as Unicode, or into a redirection in the ANSI code page; results into
// their --sortie file through the replacing writer, or (spooled to a temporary file until whole)
// to standard output. A result is not committed once stop is requested; its temporary files are
// left out of the walks of walked.
class ConsoleOutput : public BatchOutput {
public:
    ConsoleOutput(const CancelToken& stop, LocalFileSystem& walked) : stop_(stop), walked_(walked) {}
    std::unique_ptr<BatchResult> OpenResult(const std::optional<std::string>& file) override;
    void Message(const std::string& text) override;
    void Help(const std::string& text) override;

private:
    const CancelToken& stop_;
    LocalFileSystem& walked_;
};

// Files are read until stop is requested.
class SystemFiles : public BatchFiles {
public:
    explicit SystemFiles(const CancelToken& stop) : stop_(stop) {}
    bool ToAnsiInPlace(std::string& text) const override;
    std::string AnsiToUtf8(std::string_view bytes) const override;
    std::string AbsolutePath(const std::string& path) const override;
    bool IsFolder(const std::string& path) const override;
    bool Exists(const std::string& path) const override;
    std::optional<std::string> ReadStart(const std::string& path, std::size_t maxBytes) const override;
    bool ReadInPieces(const std::string& path, const std::function<void(std::string_view piece)>& onPiece) const override;
    bool SameFile(const std::string& a, const std::string& b) const override;
    bool SameFolderPath(const std::string& a, const std::string& b) const override;

private:
    const CancelToken& stop_;
};

class SystemClock : public BatchClock {
public:
    LocalDateTime LocalNow() const override;
    std::int64_t UtcNowSeconds() const override;
    std::int64_t UtcToLocalTicks() const override;
    std::int64_t UtcToLocalTicksAt(const LocalDateTime& localMoment) const override;
    MonthNames Months() const override;
    std::string NameKey(const std::string& name) const override;
};

// VARNOLET_FTP_MOT_DE_PASSE, or typed on the console without echo.
class EnvironmentOrConsolePassword : public PasswordSource {
public:
    std::string FtpPassword() override;
};

// Lists an FTP folder as the window's FTP chooser would, on --connexions connections, keeping "FTP
// Certificats.txt" up to date.
class ServerFolderWalk : public FtpFolderWalk {
public:
    // The walk ends early once stop is requested.
    explicit ServerFolderWalk(const CancelToken& stop) : stop_(stop) {}
    void Walk(const BatchCommand& command, const WalkRequest& request, PasswordSource& password, BatchOutput& output,
              ListedFileSink& sink, WalkReport& report) override;

private:
    const CancelToken& stop_;
};
