// TForm7, "Choix du dossier FTP": the server's settings, the connection log, and the server's
// folders from the login folder down, to pick the folder to list. Each entry keeps the bytes the
// server wrote for its name beside the text shown, and folders are opened with those bytes.
#pragma once

#include <string>
#include <vector>

#include "ftp/ftp_client_win.h"
#include "ftp/ftp_list_parsers.h"
#include "ftp/ftp_params_file.h"
#include "listing/listing_state.h"
#include "win/prompts.h"
#include "win/window.h"

class TForm7 : public Window {
public:
    // paramsPath: the settings file "FTP Params.txt" beside the program; the certificates the
    // user trusted are kept in "FTP Certificats.txt" in the same folder.
    TForm7(Prompts& prompts, std::string paramsPath);
    ~TForm7() override;

    Control Label1, Label2, Label3, Label4;
    Control Edit1;            // user name
    Control Edit2;            // password, shown as "*"
    Control Edit3;            // host
    DigitsOnlyEdit Edit4;     // port
    CheckBox CheckBox1;       // "Mode passif"
    CheckBox CheckBox2;       // "Exiger une connexion chiffrée (TLS)"
    Control Label9;           // "Connexions simultanées"
    DigitsOnlyEdit Edit5;     // how many connections list the folder at once (1 to 16)
    Control Button1;          // "Connecter"
    Memo Memo1;               // the log
    Control Label8;           // in red under the log: the password went in clear
    Control Label6, Label5;   // "Dossier sélectionné :" and the selected folder
    ListView ListView1;       // the current folder's entries
    Control Label7;           // hint
    Control Button2;          // "Lister ce dossier"
    Control Button3;          // "Annuler"

    // The server's connection while the chooser browses; its settings are the chooser's answer
    // about the server.
    FtpClient IdFTP1;
    // The answer about the folder: the folder opened last, or the folder item selected since, as a
    // path below the login folder ("\" between names, empty for the login folder itself).
    std::string ChosenFolder;
    // Which layout this server's listing lines are read with (the last successful connection's).
    bool FtpDosStyle = false;
    // How many connections list the chosen folder at once, as "Connecter" last applied it.
    int Connections = 1;

    // FormShow, the modal showing, then FormClose (the connection is closed).
    ModalResult ShowChooser(HWND owner);

    void FormShow();
    void Button1Click();       // "Connecter"
    void ListView1DblClick();
    void ListView1SelectItem();
    void Button2Click();       // "Lister ce dossier"
    void FormClose();

    void LogLine(const std::string& text);
    // Rebuilds the list from listing lines (the server's bytes); a line that does not parse ends
    // it with its error.
    void FillFolderList(const StringList& lines);
    const std::string& ChooserPath() const { return chooserPath_; }

protected:
    // Enter presses "Lister ce dossier" from the list, "Connecter" from the fields.
    Control* DefaultButton(HWND focus) override;

private:
    void SetCommandsEnabled(bool enabled) override;
    void EmptyFolderList();
    bool SelectedIsFolder() const;
    void ReadSettingsFile();
    FtpParams ShownParams() const;
    void ShowParams(const FtpParams& params);
    void ApplySettings();
    void WriteSettingsFile();
    bool TrustCertificate(const FtpServerCertificate& certificate);
    void RememberTlsServer();
    void WarnPlainFtp(const std::string& warning);
    void FetchAndFillFolderList();
    void ShowSelection();
    std::string PathOfItem(int index) const;

    Prompts& prompts_;
    std::string paramsPath_;
    std::string certificatesPath_;
    StringList trustedThisSession_;   // lines of "FTP Certificats.txt" trusted or learnt since the program started
    StringList settingsLinesAfterOurs_;   // lines of "FTP Params.txt" after the sixth, written back as they were
    std::string chooserPath_;   // the server's current folder below the login folder
    std::vector<FtpName> chooserNames_;
    StringList chooserKinds_;   // "1" folder, "0" file
    bool connectUsed_ = false;
    bool connected_ = false;   // the last "Connecter" reached the server: "Lister ce dossier" is enabled
    FtpListParser parser_{false};
    HIMAGELIST icons_ = nullptr;
};
