// TForm5, "Avertissement": shown before two reports are chosen for a comparison.
#pragma once

#include "win/window.h"

class TForm5 : public Window {
public:
    TForm5();

    Control Label1;    // "AVERTISSEMENT"
    Control Label2;    // why nested folders make a comparison meaningless
    Control Button1;   // "OK"
};
