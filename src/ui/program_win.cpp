// varnolet.exe: the program's start.
#include <windows.h>

#include "listing/listing_state.h"
#include "text/box_texts.h"
#include "ui/command_line.h"
#include "ui/main_window_win.h"
#include "win/crash_report.h"
#include "win/files.h"
#include "win/settings_folder.h"
#include "win/text_encoding.h"
#include "win/ui_pump.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    ReportCrashes(std::string(ProgramTitle) + " " + ProgramVersion, CrashReportTo::ErrorBox);
    // Locals are destroyed in reverse order, so state, prompts and dialogs, which the main window
    // keeps by reference, outlive it.
    TListingState state;
    WinPrompts prompts;
    // The handler captures prompts by reference, so it may run only while prompts exists.
    Window::reportFailure = [&prompts](const std::string& message) { prompts.ReportFailure(message); };
    // The dialogs first: the main window holds them.
    ProgramDialogs dialogs(state, prompts, SettingsFilePath("FTP Params.txt"));
    TForm1 mainWindow(state, prompts, dialogs.Of(), SettingsFilePath("params.conf"));
    // PostQuitMessage queues WM_QUIT, which ends the message loop below and gives the exit code 0.
    mainWindow.onClosed = [] { PostQuitMessage(0); };

    mainWindow.FormShow(ProgramArguments(WideToUtf8(GetCommandLineW())));
    mainWindow.Show();
    return RunMessageLoop();
}
