// varnolet-cli: the listing of the main window, for scripts and scheduled tasks.
#include <string>
#include <vector>

#include "listing/file_system_win.h"
#include "text/box_texts.h"
#include "ui/batch_run.h"
#include "ui/batch_system_win.h"
#include "win/crash_report.h"
#include "win/text_encoding.h"

int wmain(int argc, wchar_t** argv) {
    ReportCrashes(std::string("Varnolet-cli ") + ProgramVersion, CrashReportTo::StandardError);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(WideToUtf8(argv[i]));
    ConsoleOutput output;
    SystemFiles files;
    Win32FileSystem walkedFiles;
    SystemClock clock;
    EnvironmentOrConsolePassword password;
    ServerFolderWalk ftp;
    BatchEnvironment environment{output, files, walkedFiles, clock, password, ftp};
    return RunBatch(arguments, environment);
}
