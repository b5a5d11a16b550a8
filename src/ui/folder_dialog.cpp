/*
 * Lays out a folder dialog whose two buttons end it by setting modalResult. OK first writes the
 * result of SelectedPath into the listing state, while Annuler leaves that state untouched.
 */
#include "ui/folder_dialog.h"

// The state is held by reference, so it must outlive the dialog.
TForm2::TForm2(TListingState& state) : state_(state) {
    CreateFrame({"Choix du dossier normal", 415, 307, WS_POPUP | WS_CAPTION | WS_DLGFRAME});
    CreateControls({
        {&ShellTreeView1, ControlKind::TreeView, "", 8, 8, 329, 249},
        {&Button1, ControlKind::Button, "OK", 320, 272, 75, 25, &DefaultFont, colours::None, [this] { Button1Click(); }},
        {&Button2, ControlKind::Button, "Annuler", 232, 272, 75, 25, &DefaultFont, colours::None,
         [this] { modalResult = ModalResult::Cancel; }},
    });
}

TForm2::~TForm2() = default;

void TForm2::Button1Click() {
    state_.FolderPath = SelectedPath();
    modalResult = ModalResult::OK;
}

std::string TForm2::SelectedPath() const { return {}; }

bool TForm2::SelectPath(const std::string&) { return false; }
