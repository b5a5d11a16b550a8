// The FTP walk on several connections of one server (FtpParallelWalk) over our FTP client, as the
// batch front end and the window run it when asked for more than one connection.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "ftp/ftp_client_win.h"
#include "listing/listed_file.h"
#include "listing/path_filter.h"
#include "text/calendar.h"

struct FtpParallelRun {
    int connections = 1;   // 1 to 16
    const PathFilter* filter = nullptr;
    // Said to the user (French): connections refused, lost, replaced; runs on the caller's thread.
    std::function<void(const std::string& text)> onNote;
    // Runs once the first connection has logged in, before the walk begins.
    std::function<void()> onConnected;
    // Folders done and files found, after each folder.
    std::function<void(std::size_t folders, std::size_t files)> onProgress;
    // Entries that cannot be listed: see FtpParallelWalk::onUnreadable.
    std::function<void(const std::string& folder, const std::string& line, const std::string& why)> onUnreadable;
    // Files and folders whose names are written with escapes: see FtpParallelWalk::onEscapedName.
    std::function<void(const std::string& path)> onEscapedName;
    // Folders left out because no path can name them (see FtpParallelWalk::UnreachableFolders).
    StringList unreachableFolders;
};

// Lists folder (texts below the login folder, "\" between names) of the server that model's
// settings name: a first connection made here, on this thread, with model's settings and
// callbacks (its certificate judged by model.trustCertificate, pump running during its waits),
// then up to run.connections - 1 more on threads of their own. Those are secured as the first one
// turned out (TLS when it is TLS, with the same credentials, and the certificate the first one
// accepted; plain FTP when the server refused AUTH TLS to the first one) and never call model's
// callbacks. The files go to sink as FtpParallelWalk hands them on, with options, and cancel stops
// the walk. Dates and layouts as WalkFtpClientFolder. Throws on failure, every connection closed.
void WalkFtpFolderInParallel(const FtpClient& model, ListedFileSink& sink, const WalkOptions& options, const CancelToken& cancel,
                             const std::string& folder, const LocalDateTime& today, std::function<void()> pump,
                             FtpParallelRun& run);
