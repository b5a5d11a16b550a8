/*
 * Asks whether the folder to list is a normal or an FTP one; the caller reads ChoseFtp after an OK
 * result and opens the matching chooser.
 */
#include "ui/folder_type_dialog_win.h"

namespace {
const FontSpec BoldRed13{L"MS Sans Serif", 13, true};
}

TForm6::TForm6(Prompts& prompts) : prompts_(prompts) {
    CreateFrame({"Choix du type de dossier", 311, 169, WS_POPUP | WS_CAPTION | WS_DLGFRAME});
    CreateControls({
        {&RadioGroup1, ControlKind::RadioGroup, " Type de dossier ", 24, 24, 177, 81, &BoldRed13, colours::Red, {},
         {"Normal", "FTP"}},
        {&Button1, ControlKind::Button, "OK", 120, 128, 75, 25, &DefaultFont, colours::None, [this] { Button1Click(); }},
        {&Button2, ControlKind::Button, "Annuler", 216, 128, 75, 25, &DefaultFont, colours::None,
         [this] { modalResult = ModalResult::Cancel; }},
    });
    RadioGroup1.SetItemIndex(0);
    SetDefaultButton(Button1);
}

void TForm6::Button1Click() {
    // A negative index means that neither choice is selected.
    if (RadioGroup1.ItemIndex() < 0) {
        prompts_.ShowError("Vous devez choisir un type de dossier !");
        return;
    }
    // The index follows the order of the labels given in the constructor, Normal 0 and FTP 1, so
    // reordering them would change the answer.
    ChoseFtp = RadioGroup1.ItemIndex() == 1;
    modalResult = ModalResult::OK;
}
