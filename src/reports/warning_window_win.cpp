/*
 * Warns, in a fixed-size red window, that neither report's folder may lie inside the other's; OK
 * records the modal result.
 */
#include "reports/warning_window_win.h"

namespace {
const FontSpec ArialBlack29{L"Arial Black", 29};
const FontSpec SansSerif19{L"MS Sans Serif", 19};
}  // namespace

TForm5::TForm5() {
    // Without WS_SYSMENU the caption has no close box, unlike that of the report window.
    CreateFrame({"Avertissement", 378, 219, WS_POPUP | WS_CAPTION | WS_DLGFRAME, colours::Red});
    CreateControls({
        {&Label1, ControlKind::Label, "AVERTISSEMENT", 40, 16, 278, 41, &ArialBlack29},
        {&Label2, ControlKind::Label,
         "Pour obtenir une comparaison des rapports valide l'un des dossiers des rapports ne doit pas être contenu "
         "dans le dossier de l'autre rapport !",
         40, 72, 260, 120, &SansSerif19},
        {&Button1, ControlKind::Button, "OK", 280, 184, 75, 25, &DefaultFont, colours::None,
         [this] { modalResult = ModalResult::OK; }},
    });
    SetDefaultButton(Button1);
}
