/*
 * Creates the waiting window once, then shows, updates and hides it on request. ShowWaiting clears
 * the previous count and ties the window to an owner; HideWaiting undoes that tie.
 */
#include "ui/wait_window_win.h"

#include <string>

namespace {
const FontSpec ArialBlack32{L"Arial Black", 32};
const FontSpec Arial13{L"Arial", 13};
}

TForm8::TForm8() {
    CreateFrame({"", 293, 179, WS_POPUP, colours::Yellow});
    // The tool window style keeps it out of the taskbar and Alt+Tab.
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
    CreateControls({
        {&Label1, ControlKind::Label, "Patientez SVP", 24, 64, 0, 0, &ArialBlack32},
        {&Label2, ControlKind::Label, "", 24, 124, 245, 17, &Arial13},
    });
}

void TForm8::ShowWaiting(HWND owner) {
    Label2.SetText("");
    SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Paints now instead of when the message loop next runs.
    UpdateWindow(hwnd_);
}

void TForm8::HideWaiting() {
    Hide();
    SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, 0);
}

void TForm8::ShowCount(std::size_t files) {
    Label2.SetText(files == 1 ? "1 fichier trouvé" : std::to_string(files) + " fichiers trouvés");
}
