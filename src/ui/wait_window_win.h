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
    void ShowWaiting();   // shows the window with an empty count
};
