// TForm1: the main window — the display options, the listing text and the program's commands.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ftp/ftp_chooser_win.h"
#include "listing/line_composition.h"
#include "listing/listing_state.h"
#include "reports/report_chooser_win.h"
#include "reports/report_window_win.h"
#include "reports/warning_window_win.h"
#include "ui/folder_dialog_win.h"
#include "ui/folder_type_dialog_win.h"
#include "win/prompts.h"
#include "ui/settings_file.h"
#include "ui/wait_window_win.h"

class TForm1 : public Window {
public:
    struct Dialogs {
        TForm2& folder;
        TForm6& folderType;
        TForm8& wait;
        TForm3& reportChooser;
        TForm4& report;
        TForm5& warning;
        TForm7& ftpChooser;
    };

    TForm1(TListingState& state, Prompts& prompts, Dialogs dialogs, std::string settingsPath);

    RadioGroup RadioGroup1;   // " Afficher "
    Control Button1;          // "Ouvrir"
    Control Button4;          // "Tout copier"
    Control Button7;          // "Annuler"
    Control GroupBox1;        // " Ajout de mots "
    Control Label1, Label2;
    Control Edit1, Edit2;     // words added before and after each line
    Control Button2;          // "OK"
    CheckBox CheckBox4;       // "Remplacer tous les \ par des /"
    CheckBox CheckBox1;       // "Afficher les dates de modification"
    CheckBox CheckBox3;       // "Masquer les extensions"
    CheckBox CheckBox2;       // "Ajouter les MD5"
    Control Button3;          // "Enregistrer au format TXT"
    Control Button5;          // "Enregistrer un rapport"
    Control Button6;          // "Comparer deux rapports"
    Control Button8;          // "Version"
    Memo Memo1;               // the listing text

    // The first showing: settings restored, then the command-line argument handled.
    void FormShow(const std::vector<std::string>& arguments);

    void Button1Click();      // Open
    void Button7Click();      // Cancel
    void Button8Click();      // Version
    void RadioGroup1Click();
    void CheckBox1Click();    // shared by the dates, extensions and MD5 boxes
    void CheckBox4Click();
    void Button2Click();      // add words
    void Button3Click();      // save as .txt
    void Button4Click();      // copy all
    void Button5Click();      // save a report
    void Button6Click();      // compare two reports

    void UpdateCaption();
    void RenderListing();
    void ListLocalRoot(const std::string& folder);
    // False when it failed before emptying the lists (its connection failed): they still hold the
    // listing shown before.
    bool ListFtpRoot(const std::string& folder);

    // Runs once per entry of a walk and per line of a rendering. Tests replace it to act at a
    // chosen entry.
    std::function<void()> pump;
    // Runs once the window is gone (the program ends its message loop there).
    std::function<void()> onClosed;

    bool Busy() const { return busy_ > 0; }
    // Whether "Annuler" or a close asked the walk or rendering under way to stop; cleared by each
    // command that begins one.
    bool CancelRequested() const { return cancel_.Requested(); }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCloseRequest() override;
    void OnResize(int clientWidth, int clientHeight) override;

private:
    class BusyScope;
    DisplayOptions CurrentOptions() const;
    DisplaySettings CurrentSettings() const;
    void ApplySettings(const DisplaySettings& settings);
    std::optional<WindowPlace> MovedPlace() const;
    void PlaceWindow(const WindowPlace& place);
    void RestoreSettings();
    void ListStartupFolder(const std::string& folder);
    void ShowStartupReport(const std::string& file);
    // What the lists describe: the folder listed and, for an FTP folder, its server.
    struct ListedSource {
        bool isFtp;
        std::string folderPath;
        FtpSettings ftpSettings;
    };
    void ListChosenFtpFolder(const ListedSource& shown);
    std::string FtpHost() const;
    void ShowListing();
    void ShowNewListing();
    bool ComputeMissingDigests();
    void RenderOnOptionChange();
    void WalkLocalFolder(const std::string& folder);
    WalkOptions LocalWalkOptions() const;
    void SetCommandsEnabled(bool enabled);
    void FormClose();
    std::vector<std::string> MemoLines() const;

    TListingState& state_;
    Prompts& prompts_;
    Dialogs dialogs_;
    FtpClient ftpClient_;   // the FTP listing's own connection (the model of all, with several)
    int ftpConnections_ = 1;   // connections of the FTP listing, as the chooser last applied it
    std::string settingsPath_;
    StringList settingsLinesAfterOurs_;   // lines of params.conf after the settings, written back as they were
    RECT startPlace_{};   // the window's place when made: centred, at its first size
    CancelToken cancel_;
    int busy_ = 0;
    bool renderAgain_ = false;
    bool closeWhenIdle_ = false;
};

// The seven windows that the main window opens, each created once for the program's life; the
// main window is made on them (ProgramDialogs::Of).
struct ProgramDialogs {
    // ftpParamsPath: the FTP chooser's settings file.
    ProgramDialogs(TListingState& state, Prompts& prompts, const std::string& ftpParamsPath);

    TForm2 folder;
    TForm6 folderType;
    TForm8 wait;
    TForm3 reportChooser;
    TForm4 report;
    TForm5 warning;
    TForm7 ftpChooser;

    TForm1::Dialogs Of() { return {folder, folderType, wait, reportChooser, report, warning, ftpChooser}; }
};
