/*
 * Shows a list of lines in a read-only box and lets the user save or print it. FormShow copies
 * ReportText into shown_, and both buttons work from that copy, so they give the lines as
 * displayed even if the shared state changes meanwhile. Printing goes through the replaceable
 * print function.
 */
#include "reports/report_window_win.h"

#include <algorithm>

#include "reports/printer_canvas_win.h"
#include "win/files.h"
#include "win/text_encoding.h"

namespace {
const FontSpec ArialBlack37{L"Arial Black", 37};
const FontSpec CourierNew13{L"Courier New", 13};
constexpr int TextTop = 56;
}  // namespace

TForm4::TForm4(TListingState& state, Prompts& prompts) : state_(state), prompts_(prompts) {
    // Resizable: the text grows with the window, the title and the buttons above it stay in place.
    CreateFrame({"Rapport", 688, 446, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX | WS_THICKFRAME, colours::SkyBlue});
    CreateControls({
        {&Label1, ControlKind::Label, "Rapport", 240, 0, 161, 52, &ArialBlack37, colours::Black},
        {&Memo1, ControlKind::Memo, "", 0, TextTop, 688, 390, &CourierNew13},
        {&Button1, ControlKind::Button, "Enregistrer au format TXT", 496, 16, 137, 25, &DefaultFont, colours::None,
         [this] { Button1Click(); }},
        {&Button2, ControlKind::Button, "Imprimer", 48, 16, 75, 25, &DefaultFont, colours::None,
         [this] { Button2Click(); }},
    });
    Memo1.SetReadOnly(true);
    print = [](const StringList& lines) { PrintOnDefaultPrinter(lines, "Rapport"); };
}

void TForm4::OnResize(int clientWidth, int clientHeight) {
    // A resize can arrive before CreateControls has given the box its window.
    if (!Memo1.hwnd()) return;
    const int top = Scale(TextTop);
    // The maximum keeps the height from going negative when the window is shorter than the title
    // strip.
    MoveWindow(Memo1.hwnd(), 0, top, clientWidth, std::max(0, clientHeight - top), TRUE);
}

void TForm4::ShowReport(HWND owner) {
    // The text is filled in first, because ShowModal returns only once the window is done.
    FormShow();
    prompts_.ShowModal(*this, owner);
}

void TForm4::FormShow() {
    shown_ = state_.ReportText;
    Memo1.SetLines(shown_);
}

void TForm4::Button1Click() {
    const auto file = prompts_.AskSaveFile({"txt", "Fichier TXT", "*.txt", "", ""}, hwnd_);
    // No file chosen means nothing is written.
    if (!file) return;
    WriteFileReplacing(*file, TextFileBytes(shown_));
}

void TForm4::Button2Click() { print(shown_); }
