/*
 * Builds the dialog that picks two report files and the date tolerances, and keeps the choices for
 * its caller to read. Both browse buttons go through ChooseReport, which stores the full path and
 * puts a shortened one on the label; Button3Click lets the dialog end with OK only when both paths
 * are filled in.
 */
#include "reports/report_chooser_win.h"

#include "reports/path_display.h"
#include "text/strings.h"

namespace {

const FontSpec BoldSansSerif11{L"MS Sans Serif", 11, true};
// Two less than the 217 given to both path labels.
constexpr int PathLabelWidth = 215;

}  // namespace

// The prompts are held by reference and must outlive the form.
TForm3::TForm3(Prompts& prompts) : prompts_(prompts) {
    // The two check boxes at the bottom keep the 16-pixel margin of the other controls.
    CreateFrame({"Choix des 2 rapports à comparer", 361, 255, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                 colours::SkyBlue});
    // In the order of the Tab key: each report's box and button, the boxes of the dates, the closing buttons.
    CreateControls({{&GroupBox1, ControlKind::GroupBox, " Rapport 1 ", 16, 8, 329, 65, &BoldSansSerif11}});
    // The closing 16, 8 repeats the corner of GroupBox1, as 16, 88 does for GroupBox2, so a group
    // box that moves needs its pair changed too.
    CreateControls({
        {&Label2, ControlKind::Label, "", 16, 24, 217, 13},
        {&Button1, ControlKind::Button, "Parcourir...", 246, 24, 75, 25, &DefaultFont, colours::None,
         [this] { Button1Click(); }},
    }, 16, 8);
    CreateControls({{&GroupBox2, ControlKind::GroupBox, " Rapport 2 ", 16, 88, 329, 65, &BoldSansSerif11}});
    CreateControls({
        {&Label1, ControlKind::Label, "", 16, 24, 217, 13},
        {&Button2, ControlKind::Button, "Parcourir...", 246, 24, 75, 25, &DefaultFont, colours::None,
         [this] { Button2Click(); }},
    }, 16, 88);
    CreateControls({
        {&CheckBox1, ControlKind::CheckBox, "Ignorer les décalages d'une heure (heure d'été)", 16, 202, 329, 17},
        {&CheckBox2, ControlKind::CheckBox, "Ignorer les écarts de 2 secondes au plus", 16, 222, 329, 17},
        {&Button4, ControlKind::Button, "Annuler", 192, 168, 75, 25, &DefaultFont, colours::None,
         [this] { modalResult = ModalResult::Cancel; }},
        {&Button3, ControlKind::Button, "Comparer", 272, 168, 75, 25, &DefaultFont, colours::None,
         [this] { Button3Click(); }},
    });
    SetDefaultButton(Button3);
}

void TForm3::FormShow() {
    // lastChosen_ is left alone, so the next file dialog still starts from the latest choice.
    ReportPaths = {};
    Label2.SetText("");
    Label1.SetText("");
    CheckBox1.SetChecked(false);
    CheckBox2.SetChecked(false);
}

// The boxes go in against their numbering: CheckBox2 gives the seconds, CheckBox1 the one-hour
// flag.
DateTolerance TForm3::Tolerance() const { return {CheckBox2.Checked() ? 2 : 0, CheckBox1.Checked()}; }

void TForm3::Button1Click() { ChooseReport(0, Label2); }

void TForm3::Button2Click() { ChooseReport(1, Label1); }

void TForm3::ChooseReport(std::size_t index, Control& label) {
    const auto file = prompts_.AskOpenFile({"rap", "Rapport (*.rap)", "*.rap", "", lastChosen_}, hwnd_);
    // A cancelled dialog keeps the report chosen earlier, and its label.
    if (!file) return;
    lastChosen_ = *file;
    ReportPaths[index] = *file;
    label.SetText(DisplayedPath(*file));
}

void TForm3::Button3Click() {
    // A path made only of blanks counts as not chosen; modalResult then stays as it was.
    if (Trimmed(ReportPaths[0]).empty() || Trimmed(ReportPaths[1]).empty()) {
        prompts_.ShowError("Sélectionnez des rapports avant d'appuyer sur OK !");
        return;
    }
    modalResult = ModalResult::OK;
}

std::string TForm3::DisplayedPath(const std::string& path) const {
    HFONT font = Font(DefaultFont);
    return ShortenedPath(path, Scale(PathLabelWidth), [font](const std::string& text) { return TextWidth(text, font); });
}
