/*
 * Shows the program's message boxes and file dialogs through the Windows API, converting texts
 * from UTF-8 on the way in and chosen paths back on the way out. The message methods all end in
 * one helper that picks the owner window, and the two file questions share one function that
 * differs only in the system dialog it opens. Each call blocks until the user has answered.
 */
#include "win/prompts.h"

#include <commdlg.h>

#include "text/box_texts.h"
#include "win/text_encoding.h"

namespace {

// The box belongs to the window the user works in, never to the wait window, so that window
// stays disabled until the box is closed.
void Box(const std::string& text, const char* caption, UINT icon) {
    // The converted texts are temporaries that live until MessageBoxW returns, so their pointers
    // hold for as long as the box is open.
    MessageBoxW(Window::UserWindow(), Utf8ToWide(text).c_str(), Utf8ToWide(caption).c_str(), MB_OK | icon);
}

}  // namespace

void WinPrompts::ShowError(const std::string& message) {
    MessageBeep(MB_ICONHAND);
    Box(ErrorBoxText(message), "Erreur", MB_ICONERROR);
}

void WinPrompts::ShowInfo(const std::string& message) {
    MessageBeep(MB_ICONASTERISK);
    Box(message, "Information", MB_ICONINFORMATION);
}

void WinPrompts::ShowPlain(const std::string& message) { Box(message, ProgramTitle, 0); }

void WinPrompts::ReportFailure(const std::string& message) { Box(FailureReportText(message), ProgramTitle, MB_ICONERROR); }

ModalResult WinPrompts::ShowModal(Window& dialog, HWND owner) { return dialog.ShowModal(owner); }

namespace {

enum class FileDialogKind { Save, Open };

std::optional<std::string> AskFile(const FileQuestion& question, HWND owner, FileDialogKind kind) {
    // The dialog reads pairs of null-ended texts closed by one more null: "Fichier
    // TXT\0*.txt\0\0".
    std::wstring filter = Utf8ToWide(question.filterName) + L'\0' + Utf8ToWide(question.filterPattern) + L'\0' + L'\0';
    const std::wstring extension = Utf8ToWide(question.defaultExtension);
    const std::wstring folder = Utf8ToWide(question.initialFolder);
    std::wstring file = Utf8ToWide(question.suggestedName);
    // One buffer carries the suggested name in and the chosen path out. It must have its full size
    // before data() is taken below, as growing it later could move it.
    file.resize(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrDefExt = extension.c_str();
    // No question before replacing a file, and a file to read need not exist.
    dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    const BOOL confirmed = kind == FileDialogKind::Save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    // A cancelled dialog and one that failed to open both end here.
    if (!confirmed) return std::nullopt;
    // Going through c_str() stops at the first null and so drops the padding.
    return WideToUtf8(file.c_str());
}

}  // namespace

std::optional<std::string> WinPrompts::AskSaveFile(const FileQuestion& question, HWND owner) {
    return AskFile(question, owner, FileDialogKind::Save);
}

std::optional<std::string> WinPrompts::AskOpenFile(const FileQuestion& question, HWND owner) {
    return AskFile(question, owner, FileDialogKind::Open);
}
