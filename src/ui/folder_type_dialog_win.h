// TForm6, "Choix du type de dossier": a normal folder or a folder on an FTP server.
#pragma once

#include "win/prompts.h"

class TForm6 : public Window {
public:
    explicit TForm6(Prompts& prompts);

    RadioGroup RadioGroup1;   // " Type de dossier ": "Normal", "FTP"
    Control Button1;          // "OK"
    Control Button2;          // "Annuler"

    // The answer once the dialog closed with OK: a folder on an FTP server rather than a normal one.
    bool ChoseFtp = false;

    void Button1Click();

private:
    Prompts& prompts_;
};
