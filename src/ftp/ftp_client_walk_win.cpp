#include "ftp/ftp_client_walk_win.h"

#include <windows.h>

#include <utility>

#include "ftp/ftp_walk.h"
#include "win/locale_info.h"

void WalkFtpClientFolder(FtpClient& client, TListingState& state, const std::string& folder, std::function<void()> pump) {
    FtpListParser parser(SystemSuggestsDosLayout(client.SystemDescription()));
    SYSTEMTIME now;
    GetLocalTime(&now);
    FtpWalk walk(state, client, parser, {now.wYear, now.wMonth, now.wDay}, UserMonthNames(), std::move(pump));
    walk.ListFromLoginFolder(folder);
}
