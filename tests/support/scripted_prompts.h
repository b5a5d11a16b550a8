// Answers the program's modal interactions from a script, and records every message shown.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "win/prompts.h"

// Stands in for the user: messages are recorded and return at once, while dialogs and file
// questions take the next answer from queues that the test fills beforehand. A question that finds
// its queue empty fails the test, yet still returns as if cancelled, so the program under test can
// go on.
class ScriptedPrompts : public Prompts {
public:
    using DialogAnswer = std::function<void(Window& dialog)>;

    void ShowError(const std::string& message) override { Record("erreur", message); }
    void ShowInfo(const std::string& message) override { Record("information", message); }
    void ShowPlain(const std::string& message) override { Record("message", message); }
    void ReportFailure(const std::string& message) override { Record("échec", message); }

    // The next answer acts on the dialog (clicks its controls); the dialog's result is returned.
    ModalResult ShowModal(Window& dialog, HWND) override {
        // Clears the result of an earlier showing; an answer that sets none makes this return
        // None.
        dialog.modalResult = ModalResult::None;
        if (dialogAnswers.empty()) {
            ADD_FAILURE() << "unexpected dialog " << dialog.Caption();
            return ModalResult::Cancel;
        }
        // Taken off the queue before it runs, so an answer that opens another dialog leaves the
        // next answer to that one.
        auto answer = std::move(dialogAnswers.front());
        dialogAnswers.pop_front();
        // Noted before the answer acts, so an outer dialog comes before those opened from it,
        // under the caption it had when shown.
        shownDialogs.push_back(dialog.Caption());
        answer(dialog);
        return dialog.modalResult;
    }

    std::optional<std::string> AskOpenFile(const FileQuestion& question, HWND) override {
        // Kept even when no answer is queued; a later question overwrites it.
        lastOpenQuestion = question;
        return NextFileAnswer(openAnswers, "open");
    }

    std::optional<std::string> AskSaveFile(const FileQuestion& question, HWND) override {
        lastSaveQuestion = question;
        return NextFileAnswer(saveAnswers, "save");
    }

    std::vector<std::string> messages;   // "kind: text"
    std::deque<DialogAnswer> dialogAnswers;
    std::vector<std::string> shownDialogs;
    // An entry of std::nullopt is a cancelled dialog and does not fail the test, unlike an empty
    // queue.
    std::deque<std::optional<std::string>> saveAnswers;
    FileQuestion lastSaveQuestion;
    std::deque<std::optional<std::string>> openAnswers;
    FileQuestion lastOpenQuestion;
    std::function<void()> onMessage;     // runs after a message is recorded

private:
    static std::optional<std::string> NextFileAnswer(std::deque<std::optional<std::string>>& answers, const char* kind) {
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected " << kind << " dialog";
            return std::nullopt;
        }
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }

    void Record(const char* kind, const std::string& text) {
        // Stored before onMessage runs, so the hook finds it last in messages: ShowError("x")
        // leaves "erreur: x" there.
        messages.push_back(std::string(kind) + ": " + text);
        if (onMessage) onMessage();
    }
};
