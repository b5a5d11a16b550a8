/*
 * Lets the user pick a folder in a shell tree and hands the answer back through ChosenFolder,
 * which the caller reads after an OK result. The path methods simply delegate to the tree.
 */
#include "ui/folder_dialog_win.h"

TForm2::TForm2(Prompts& prompts) : prompts_(prompts) {
    CreateFrame({"Choix du dossier normal", 415, 307, WS_POPUP | WS_CAPTION | WS_DLGFRAME});
    CreateControls({
        {&ShellTreeView1, ControlKind::TreeView, "", 8, 8, 329, 249},
        {&Button1, ControlKind::Button, "OK", 320, 272, 75, 25, &DefaultFont, colours::None, [this] { Button1Click(); }},
        {&Button2, ControlKind::Button, "Annuler", 232, 272, 75, 25, &DefaultFont, colours::None,
         [this] { modalResult = ModalResult::Cancel; }},
    });
    ShellTreeView1.Fill();
    SetDefaultButton(Button1);
}

TForm2::~TForm2() = default;

void TForm2::Button1Click() {
    const std::string path = SelectedPath();
    // Returning here leaves modalResult and ChosenFolder as they were, so an answer from an
    // earlier opening is not overwritten.
    if (path.empty()) {
        prompts_.ShowError("Vous devez choisir un dossier d'un disque ou du réseau !");
        return;
    }
    ChosenFolder = path;
    modalResult = ModalResult::OK;
}

std::string TForm2::SelectedPath() const { return ShellTreeView1.SelectedPath(); }

bool TForm2::SelectPath(const std::string& path) { return ShellTreeView1.SelectPath(path); }
