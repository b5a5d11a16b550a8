// Every modal interaction of the program goes through this one narrow interface, so that tests
// can answer it without a real modal box.
#pragma once

#include <optional>
#include <string>

#include "win/window.h"

struct FileQuestion {
    std::string defaultExtension;   // without the dot
    std::string filterName;         // "Fichier TXT"
    std::string filterPattern;      // "*.txt"
    std::string initialFolder;      // empty: the system's choice
    std::string suggestedName;      // empty: none; a full path opens in its folder
};

class Prompts {
public:
    virtual ~Prompts() = default;
    // Error beep, then "Erreur" box with "Erreur !", two line feeds and the message.
    virtual void ShowError(const std::string& message) = 0;
    // Information beep, then "Information" box with the message.
    virtual void ShowInfo(const std::string& message) = 0;
    // A box captioned with the program's title, without icon.
    virtual void ShowPlain(const std::string& message) = 0;
    // The default error report of a failure that no handler caught.
    virtual void ReportFailure(const std::string& message) = 0;
    virtual ModalResult ShowModal(Window& dialog, HWND owner) = 0;
    // The file name the user confirms, or nothing when the dialog is cancelled.
    virtual std::optional<std::string> AskSaveFile(const FileQuestion& question, HWND owner) = 0;
    // The file the user picks to read (it need not exist), or nothing when the dialog is cancelled.
    virtual std::optional<std::string> AskOpenFile(const FileQuestion& question, HWND owner) = 0;
};

// The real boxes and dialogs.
class WinPrompts : public Prompts {
public:
    void ShowError(const std::string& message) override;
    void ShowInfo(const std::string& message) override;
    void ShowPlain(const std::string& message) override;
    void ReportFailure(const std::string& message) override;
    ModalResult ShowModal(Window& dialog, HWND owner) override;
    std::optional<std::string> AskSaveFile(const FileQuestion& question, HWND owner) override;
    std::optional<std::string> AskOpenFile(const FileQuestion& question, HWND owner) override;
};
