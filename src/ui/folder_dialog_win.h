// TForm2, "Choix du dossier normal": the user's folders and drives as a tree, filled as it opens.
#pragma once

#include <string>

#include "win/prompts.h"
#include "win/shell_tree.h"
#include "win/window.h"

class TForm2 : public Window {
public:
    explicit TForm2(Prompts& prompts);
    ~TForm2() override;

    ShellTree ShellTreeView1;
    Control Button1;   // "OK"
    Control Button2;   // "Annuler"

    // The answer once the dialog closed with OK: the full path of the folder chosen.
    std::string ChosenFolder;

    // "OK": ChosenFolder becomes the full path of the selected folder and the dialog closes with OK.
    // With nothing selected, or an item that is no folder of a disk (the computer, the network),
    // an error is shown and the dialog stays open.
    void Button1Click();

    // The full file-system path of the selected item, or empty text.
    std::string SelectedPath() const;
    // Opens the tree down to a file-system folder and selects it; false when it cannot be found.
    bool SelectPath(const std::string& path);

private:
    Prompts& prompts_;
};
