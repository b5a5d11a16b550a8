// The main window in-process with its dialogs, on the test display, modal answers scripted.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "support/scripted_prompts.h"
#include "support/temp_folder.h"
#include "ui/main_window_win.h"
#include "win/ui_pump.h"

// Gives each test a main window of its own, wired to a listing state, dialogs and scripted prompts
// that the test can reach directly. A test queues its answers first, then clicks or sends
// messages, and reads the outcome from the window, the prompts or the counters here.
struct MainWindow : ::testing::Test {
    TempFolder config, tree;
    TListingState state;
    ScriptedPrompts prompts;
    // Built from state, prompts and config, so it must stay declared after them; the references
    // below name its parts.
    ProgramDialogs dialogs{state, prompts, config / "FTP Params.txt"};
    TForm2& folderDialog = dialogs.folder;
    TForm6& folderTypeDialog = dialogs.folderType;
    TForm8& waitWindow = dialogs.wait;
    TForm3& reportChooser = dialogs.reportChooser;
    TForm4& reportWindow = dialogs.report;
    TForm5& warningWindow = dialogs.warning;
    TForm7& ftpChooser = dialogs.ftpChooser;
    std::unique_ptr<TForm1> form;
    int pumps = 0;
    std::function<void(int)> atPump;   // acts at the given pump call
    bool closed = false;

    void SetUp() override {
        Window::reportFailure = [this](const std::string& message) { prompts.ReportFailure(message); };
        MakeForm();
    }

    // A second call makes the new window before the old one goes, and leaves pumps and closed as
    // they were.
    void MakeForm(const std::string& settingsPath = "") {
        form = std::make_unique<TForm1>(state, prompts, dialogs.Of(),
                                        settingsPath.empty() ? config / "params.conf" : settingsPath);
        form->pump = [this] {
            // Counted first, so atPump gets 1 at the first call. No window messages are handled
            // here unless atPump does so.
            ++pumps;
            if (atPump) atPump(pumps);
        };
        form->onClosed = [this] { closed = true; };
    }

    std::string Memo() const { return form->Memo1.Text(); }

    // The answers of an Open command that picks a normal folder.
    void ChooseNormalFolder(const std::string& folder) {
        // The answers are used in order: the folder type first, then the folder. The cast is
        // unchecked, so no other dialog may come first.
        prompts.dialogAnswers.push_back([](Window& w) {
            auto& d = static_cast<TForm6&>(w);
            d.RadioGroup1.ClickItem(0);
            d.Button1.Click();
        });
        prompts.dialogAnswers.push_back([this, folder](Window&) {
            folderDialog.ChosenFolder = folder;
            folderDialog.modalResult = ModalResult::OK;
        });
    }

    void Open(const std::string& folder) {
        // Queued before the click, because the dialogs ask for their answers while it runs.
        ChooseNormalFolder(folder);
        form->Button1.Click();
    }

    void Close() {
        SendMessageW(form->hwnd(), WM_CLOSE, 0, 0);
        // Handles what closing left in the message queue, which SendMessageW does not wait for.
        RunPendingMessages();
    }
};

// The last line gets its line end too: "a" and "b" give "a\r\nb\r\n".
inline std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

