// The keyboard of the program's windows, with keys posted to the focused control and run through
// the program's own message handling.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "ftp/certificate_dialog_win.h"
#include "support/main_window_fixture.h"
#include "win/ui_pump.h"

namespace {

// Posts a key press and release to the control that has the focus, as the keyboard would, while
// the given keys (VK_SHIFT, VK_CONTROL) are held, then lets the program handle them.
void PressKey(WPARAM key, std::initializer_list<BYTE> held = {}) {
    BYTE keys[256];
    GetKeyboardState(keys);
    for (BYTE h : held) keys[h] |= 0x80;
    SetKeyboardState(keys);
    HWND focus = GetFocus();
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    RunPendingMessages();
    for (BYTE h : held) keys[h] &= static_cast<BYTE>(~0x80);
    SetKeyboardState(keys);
}

struct Keyboard : MainWindow {
    void SetUp() override {
        MainWindow::SetUp();
        form->Show();
        SetForegroundWindow(form->hwnd());
        RunPendingMessages();
    }
    void TearDown() override {
        if (!closed) Close();
    }
};

TEST_F(Keyboard, EscapeInTheListingTextKeepsTheWindowAndTheListing) {
    tree.Write("a.txt", "");
    Open(tree.path());
    SetFocus(form->Memo1.hwnd());
    PressKey(VK_ESCAPE);
    RunPendingMessages();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(IsWindowVisible(form->hwnd()));
    EXPECT_EQ(Memo(), Lines({tree / "a.txt"}));
    EXPECT_EQ(GetFocus(), form->Memo1.hwnd());
}

TEST_F(Keyboard, TabGoesThroughTheControlsInLayoutOrderBothWays) {
    form->RadioGroup1.SetItemIndex(2);
    const std::vector<HWND> order = {
        form->RadioGroup1.Item(2), form->Button1.hwnd(),   form->Button4.hwnd(),   form->Button7.hwnd(),
        form->Edit1.hwnd(),        form->Edit2.hwnd(),     form->Button2.hwnd(),   form->CheckBox4.hwnd(),
        form->CheckBox1.hwnd(),    form->CheckBox3.hwnd(), form->CheckBox2.hwnd(), form->Button3.hwnd(),
        form->Button5.hwnd(),      form->Button6.hwnd(),   form->Button8.hwnd(),   form->Memo1.hwnd(),
    };
    SetFocus(order.front());
    for (std::size_t i = 1; i <= order.size(); ++i) {
        PressKey(VK_TAB);
        EXPECT_EQ(GetFocus(), order[i % order.size()]) << "Tab n° " << i;
    }
    for (std::size_t i = order.size(); i-- > 0;) {
        PressKey(VK_TAB, {VK_SHIFT});
        EXPECT_EQ(GetFocus(), order[i]) << "Maj+Tab vers la commande n° " << i;
    }
}

TEST_F(Keyboard, CtrlTabTypesATabInTheListingText) {
    SetFocus(form->Memo1.hwnd());
    PressKey(VK_TAB, {VK_CONTROL});
    EXPECT_EQ(GetFocus(), form->Memo1.hwnd());
    EXPECT_EQ(Memo(), "\t");
}

TEST_F(Keyboard, ArrowKeysMoveWithinTheRadioGroupOnly) {
    tree.Write("sous\\a.txt", "");
    Open(tree.path());
    SetFocus(form->RadioGroup1.Item(0));
    const struct {
        WPARAM key;
        int item;
    } steps[] = {{VK_DOWN, 1}, {VK_DOWN, 2}, {VK_DOWN, 3}, {VK_DOWN, 0}, {VK_UP, 3}, {VK_RIGHT, 0}, {VK_LEFT, 3}};
    for (const auto& step : steps) {
        PressKey(step.key);
        EXPECT_EQ(GetFocus(), form->RadioGroup1.Item(step.item));
        EXPECT_EQ(form->RadioGroup1.ItemIndex(), step.item);
    }
    // The selection is rendered as a click would.
    EXPECT_EQ(Memo(), Lines({TextAfterLast(tree.path(), "\\") + "\\sous\\a.txt"}));
}

TEST_F(Keyboard, EnterPressesTheFocusedButton) {
    SetFocus(form->Button8.hwnd());
    PressKey(VK_RETURN);
    EXPECT_EQ(prompts.messages, (std::vector<std::string>{"message: Version 2.4 !"}));
}

// A modal dialog runs its own message loop: the keys are posted from a timer that fires in it.
struct ModalKeys {
    static inline std::function<bool()> nextStep;   // false when the dialog should have closed
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (nextStep && !nextStep()) nextStep = nullptr;
    }
};

TEST_F(Keyboard, TheSameKeysInADialog) {
    std::vector<HWND> focusSeen;
    int step = 0;
    TForm6& dialog = folderTypeDialog;
    dialog.RadioGroup1.SetItemIndex(0);
    ModalKeys::nextStep = [&] {
        focusSeen.push_back(GetFocus());
        switch (step++) {
        case 0: PostMessageW(GetFocus(), WM_KEYDOWN, VK_DOWN, 1); return true;     // "FTP"
        case 1: PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1); return true;      // "OK"
        case 2: PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1); return true;   // pressed
        default: return false;
        }
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, ModalKeys::Tick);
    const ModalResult result = dialog.ShowModal(form->hwnd());
    KillTimer(nullptr, timer);
    ModalKeys::nextStep = nullptr;
    ASSERT_GE(focusSeen.size(), 3u);
    EXPECT_EQ(focusSeen[0], dialog.RadioGroup1.Item(0));   // the group's Tab stop is its selected item
    EXPECT_EQ(focusSeen[1], dialog.RadioGroup1.Item(1));
    EXPECT_EQ(focusSeen[2], dialog.Button1.hwnd());
    EXPECT_EQ(result, ModalResult::OK);
    EXPECT_TRUE(dialog.ChoseFtp);

    // Escape cancels a dialog.
    step = 0;
    ModalKeys::nextStep = [&] {
        if (step++ > 0) return false;
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
        return true;
    };
    const UINT_PTR again = SetTimer(nullptr, 0, 20, ModalKeys::Tick);
    EXPECT_EQ(dialog.ShowModal(form->hwnd()), ModalResult::Cancel);
    KillTimer(nullptr, again);
    ModalKeys::nextStep = nullptr;
}

// After a listing, started by the mouse or by the keyboard, the keyboard works where it was: the
// command that had the focus has it again (the listing disabled it meanwhile).
TEST_F(Keyboard, TheFocusComesBackAfterAListing) {
    tree.Write("a.txt", "");
    SetFocus(form->Button1.hwnd());
    Open(tree.path());
    EXPECT_EQ(Memo(), Lines({tree / "a.txt"}));
    EXPECT_EQ(GetFocus(), form->Button1.hwnd());

    ChooseNormalFolder(tree.path());
    PressKey(VK_RETURN);   // "Ouvrir" from the keyboard
    EXPECT_EQ(prompts.shownDialogs.size(), 4u);
    EXPECT_EQ(GetFocus(), form->Button1.hwnd());
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), form->Button4.hwnd());
}

TEST_F(Keyboard, TheFocusComesBackAfterEachDialog) {
    TForm4& report = reportWindow;
    FtpServerCertificate certificate{"ftp.exemple.fr", 990, {}, std::string(95, 'A')};
    CertificateDialog certificateDialog(certificate);
    Window* const dialogs[] = {&folderTypeDialog, &folderDialog, &reportChooser, &warningWindow, &report, &ftpChooser, &certificateDialog};
    for (Window* dialog : dialogs) {
        SCOPED_TRACE(dialog->Caption());
        SetFocus(form->Button6.hwnd());
        int ticks = 0;
        ModalKeys::nextStep = [&] {
            if (ticks++ > 0) return false;
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
            return true;
        };
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, ModalKeys::Tick);
        EXPECT_EQ(dialog->ShowModal(form->hwnd()), ModalResult::Cancel);
        KillTimer(nullptr, timer);
        ModalKeys::nextStep = nullptr;
        RunPendingMessages();
        EXPECT_EQ(GetFocus(), form->Button6.hwnd());
    }
}

// Enter presses the dialog's default button from any control that does not take Enter itself; a
// focused push button is pressed itself.
TEST_F(Keyboard, EnterPressesEachDialogsDefaultButton) {
    tree.MakeFolder("choisi");
    FtpServerCertificate certificate{"ftp.exemple.fr", 990, {}, std::string(95, 'A')};
    CertificateDialog certificateDialog(certificate);
    ftpChooser.IdFTP1.timeoutMs = 5000;
    ftpChooser.FormShow();
    ftpChooser.Edit3.SetText("127.0.0.1");
    ftpChooser.Edit4.SetText("1");   // nothing listens there
    const struct {
        const char* what;
        Window& dialog;
        HWND focus;
        ModalResult result;   // Cancel: the dialog stayed open, closed by Escape after
        std::function<void()> check;
    } cases[] = {
        {"type de dossier", folderTypeDialog, folderTypeDialog.RadioGroup1.Item(0), ModalResult::OK, {}},
        {"dossier normal", folderDialog, folderDialog.ShellTreeView1.hwnd(), ModalResult::OK,
         [&] { EXPECT_EQ(folderDialog.ChosenFolder, tree / "choisi"); }},
        {"choix des rapports", reportChooser, reportChooser.CheckBox1.hwnd(), ModalResult::Cancel,
         [&] { EXPECT_EQ(prompts.messages, std::vector<std::string>{"erreur: Sélectionnez des rapports avant d'appuyer sur OK !"}); }},
        {"avertissement", warningWindow, warningWindow.Button1.hwnd(), ModalResult::OK, {}},
        {"certificat", certificateDialog, certificateDialog.Memo1.hwnd(), ModalResult::Cancel, {}},
        {"certificat, bouton pris", certificateDialog, certificateDialog.Button1.hwnd(), ModalResult::OK, {}},
        {"FTP, champ de l'hôte", ftpChooser, ftpChooser.Edit3.hwnd(), ModalResult::Cancel,
         [&] { EXPECT_NE(ftpChooser.Memo1.Text().find("Connexion refusée par 127.0.0.1"), std::string::npos) << ftpChooser.Memo1.Text(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.messages.clear();
        ASSERT_TRUE(folderDialog.SelectPath(tree / "choisi"));
        int step = 0;
        ModalKeys::nextStep = [&] {
            switch (step++) {
            case 0: SetFocus(c.focus); return true;
            case 1: PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1); return true;
            case 2: PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1); return true;   // when still open
            default: return false;
            }
        };
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, ModalKeys::Tick);
        EXPECT_EQ(c.dialog.ShowModal(form->hwnd()), c.result);
        KillTimer(nullptr, timer);
        ModalKeys::nextStep = nullptr;
        if (c.check) c.check();
    }
    ftpChooser.FormClose();
}

}  // namespace
