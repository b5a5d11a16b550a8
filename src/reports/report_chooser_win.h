// TForm3, "Choix des 2 rapports à comparer": the two report files of a comparison.
#pragma once

#include <array>
#include <string>

#include "reports/report_comparison.h"
#include "win/prompts.h"
#include "win/window.h"

class TForm3 : public Window {
public:
    explicit TForm3(Prompts& prompts);

    Control GroupBox1;   // " Rapport 1 "
    Control Label2;      // report 1's path, shortened
    Control Button1;     // "Parcourir..."
    Control GroupBox2;   // " Rapport 2 "
    Control Label1;      // report 2's path, shortened
    Control Button2;     // "Parcourir..."
    Control Button3;     // "Comparer"
    Control Button4;     // "Annuler"
    CheckBox CheckBox1;  // "Ignorer les décalages d'une heure (heure d'été)"
    CheckBox CheckBox2;  // "Ignorer les écarts de 2 secondes au plus"

    // The full paths of report 1 and report 2; empty until chosen.
    std::array<std::string, 2> ReportPaths;

    // Empties both choices and clears both boxes; runs each time the chooser opens.
    void FormShow();
    // What the boxes ask of the comparison's dates.
    DateTolerance Tolerance() const;
    void Button1Click();
    void Button2Click();
    void Button3Click();

    // The path as its label shows it: shortened to 215 pixels of the label's font.
    std::string DisplayedPath(const std::string& path) const;

private:
    void ChooseReport(std::size_t index, Control& label);

    Prompts& prompts_;
    std::string lastChosen_;   // the file dialog opens on it
};
