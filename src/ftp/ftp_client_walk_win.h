// The FTP walk over a connected client, as the window's Open command and the batch front end run it.
#pragma once

#include <functional>
#include <string>

#include "ftp/ftp_client_win.h"
#include "ftp/ftp_walk.h"
#include "listing/listed_file.h"
#include "listing/path_filter.h"
#include "text/calendar.h"

// Walks folder (a path of texts below the login folder, "\" between names, empty for the login
// folder) of the client's server into sink, with options, until cancel (as FtpWalk takes the
// three), starting from the login folder: lines read with the layout that the server's system
// description suggests, Unix lines without a year dated from today (the local date), dates written
// with the user's month names. A client whose settings asked for MLSD lists with it where the
// server offers it (FtpWalk::ListWithMlsdWhenOffered). pump runs as FtpWalk says.
// filter, when given, leaves files and folders out as FtpWalk::SetFilter says; onUnreadable, when
// given, hears of the entries left out as FtpWalk::SetUnreadableEntryHandler says.
void WalkFtpClientFolder(FtpClient& client, ListedFileSink& sink, const WalkOptions& options, const CancelToken& cancel,
                         const std::string& folder, const LocalDateTime& today, std::function<void()> pump,
                         const PathFilter* filter = nullptr, FtpWalk::UnreadableEntry onUnreadable = {});
