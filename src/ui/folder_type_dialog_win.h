// TForm6, "Choix du type de dossier": a normal folder or a folder on an FTP server.
#pragma once

#include "listing/listing_state.h"
#include "win/prompts.h"

class TForm6 : public Window {
public:
    TForm6(TListingState& state, Prompts& prompts);

    RadioGroup RadioGroup1;   // " Type de dossier ": "Normal", "FTP"
    Control Button1;          // "OK"
    Control Button2;          // "Annuler"

    void Button1Click();

private:
    TListingState& state_;
    Prompts& prompts_;
};
