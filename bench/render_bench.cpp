// Rendering a listing into the main window's text area, against the limit of the control: one
// SetWindowText of the whole text.   render-bench.exe [LINES...]   (default: 10000 100000)
#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "listing/line_composition.h"
#include "ui/main_window_win.h"
#include "win/text_encoding.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Lines of about 80 characters, as a listing of a deep tree gives.
void FillListing(TListingState& state, std::size_t lines) {
    state.FolderPath = "C:\\Donnees\\Archives";
    state.ClearFiles();
    for (std::size_t i = 0; i < lines; ++i) {
        state.FilePaths.push_back(state.FolderPath + "\\projets-" + std::to_string(i % 2000) +
                                  "\\documents\\rapport-annuel-version-" + std::to_string(i) + ".docx");
        state.FileDates.push_back("15 décembre 2026 14h 7mn 8s");
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<std::size_t>(std::wcstoull(argv[i], nullptr, 10)));
    if (sizes.empty()) sizes = {10000, 100000};

    TListingState state;
    WinPrompts prompts;
    ProgramDialogs dialogs(state, prompts, "NUL");
    TForm1 form(state, prompts, dialogs.Of(), "NUL");
    form.Show();

    std::printf("%10s %12s %12s %14s %8s\n", "lines", "render (s)", "limit (s)", "lines/s", "ratio");
    for (std::size_t lines : sizes) {
        FillListing(state, lines);
        form.Memo1.Clear();
        auto start = std::chrono::steady_clock::now();
        form.RenderListing();
        const double render = Seconds(start);

        // The limit: the same text composed, then given to the control at once.
        std::string text;
        for (std::size_t i = 0; i < lines; ++i) text += ComposeLine(state, i, DisplayOptions{}) + "\r\n";
        const std::wstring wide = Utf8ToWide(text);
        form.Memo1.Clear();
        start = std::chrono::steady_clock::now();
        SetWindowTextW(form.Memo1.hwnd(), wide.c_str());
        const double limit = Seconds(start);

        std::printf("%10zu %12.2f %12.2f %14.0f %8.2f\n", lines, render, limit, lines / render, render / limit);
        std::fflush(stdout);
    }
    return 0;
}
