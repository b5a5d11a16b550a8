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
    const CancelToken& stop = StopOnConsoleControl();
    Win32FileSystem walkedFiles;
    ConsoleOutput output(stop, walkedFiles);
    SystemFiles files(stop);
    SystemClock clock;
    EnvironmentOrConsolePassword password;
    ServerFolderWalk ftp(stop);
    BatchEnvironment environment{output, files, walkedFiles, clock, password, ftp, stop};
    // Whatever ends the run, its objects (and the temporary files that they remove) are gone
    // before the process ends.
    return RunBatch(arguments, environment);
}
