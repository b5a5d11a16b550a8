// TForm8: the yellow "Patientez SVP" window shown during a listing, with the count of files found.
#pragma once

#include <cstddef>

#include "win/window.h"

class TForm8 : public Window {
public:
    TForm8();

    Control Label1;   // "Patientez SVP"
    Control Label2;   // how many files were found so far

    void ShowCount(std::size_t files);
    // Shows the window with an empty count, above its owner (the window the user works in) but
    // without the activation, so that the keyboard stays there; HideWaiting hides it and lets the
    // owner go (a window destroyed would take the windows it owns with it).
    void ShowWaiting(HWND owner = nullptr);
    void HideWaiting();
};
