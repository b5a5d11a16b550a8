// TForm2, "Choix du dossier normal": the user's folders and drives as a tree, filled as it opens.
#pragma once

#include <string>

#include "listing/listing_state.h"
#include "win/window.h"

class TForm2 : public Window {
public:
    explicit TForm2(TListingState& state);
    ~TForm2() override;

    Control ShellTreeView1;
    Control Button1;   // "OK"
    Control Button2;   // "Annuler"

    // "OK": FolderPath becomes the full path of the selected folder (empty when nothing is
    // selected or the item is not a file-system folder), and the dialog closes with OK.
    void Button1Click();

    // The full file-system path of the selected item, or empty text.
    std::string SelectedPath() const;
    // Opens the tree down to a file-system folder and selects it; false when it cannot be found.
    bool SelectPath(const std::string& path);

private:
    TListingState& state_;
};
