/*
 * Sets up an FtpWalk over a connected client and runs it: filter, handler and MLSD choice are in
 * place before the last call starts listing.
 */
#include "ftp/ftp_client_walk_win.h"

#include <utility>

#include "ftp/ftp_walk.h"
#include "win/locale_info.h"

void WalkFtpClientFolder(FtpClient& client, ListedFileSink& sink, const WalkOptions& options, const CancelToken& cancel,
                         const std::string& folder, const LocalDateTime& today, std::function<void()> pump,
                         const PathFilter* filter, FtpWalk::UnreadableEntry onUnreadable) {
    // A description without "unix" in it, such as "Unknown", suggests the DOS layout; the first
    // line that either layout can read settles the parser's choice.
    FtpListParser parser(SystemSuggestsDosLayout(client.SystemDescription()));
    FtpWalk walk(sink, options, cancel, client, parser, {today.year, today.month, today.day}, UserMonthNames(), std::move(pump));
    walk.SetFilter(filter);
    walk.SetUnreadableEntryHandler(std::move(onUnreadable));
    walk.ListWithMlsdWhenOffered(CurrentUtcToLocalTicks());   // only a client told to ask FEAT knows MLSD
    walk.ListFromLoginFolder(folder);
}
