// TForm4, "Rapport": a comparison text or a report file, read-only, to save as .txt or print.
#pragma once

#include <functional>
#include <string>

#include "listing/listing_state.h"
#include "win/prompts.h"
#include "win/window.h"

class TForm4 : public Window {
public:
    TForm4(TListingState& state, Prompts& prompts);

    Control Label1;    // "Rapport"
    Memo Memo1;        // the text, read-only
    Control Button1;   // "Enregistrer au format TXT"
    Control Button2;   // "Imprimer"

    // Fills the text box with ReportText, then shows the window modally until its close box.
    void ShowReport(HWND owner);

    void FormShow();
    void Button1Click();   // save as .txt
    void Button2Click();   // print on the default printer

    // Prints lines; the default printer unless a test puts its own.
    std::function<void(const StringList& lines)> print;

protected:
    void OnResize(int clientWidth, int clientHeight) override;

private:
    TListingState& state_;
    Prompts& prompts_;
    StringList shown_;   // the lines of the text box, as they were given
};
