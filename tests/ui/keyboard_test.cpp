// The keyboard of the program's windows, with keys posted to the focused control and run through
// the program's own message handling.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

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

}  // namespace
