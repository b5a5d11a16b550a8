// The thin layer that stands in for a widget toolkit: a window that owns its HWND and routes
// messages to named handlers, controls created from a table that reads like a layout, and the
// modal loop of dialogs.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "win/gdi.h"

enum class ControlKind { Button, CheckBox, RadioGroup, GroupBox, Label, Edit, Password, Memo, TreeView, ListView };

class Window;

class Control {
public:
    virtual ~Control() = default;
    HWND hwnd() const { return hwnd_; }
    std::string Text() const;
    void SetText(const std::string& text);
    void Enable(bool enabled);
    bool Enabled() const;
    // Presses the control as the user would (its handler runs at once).
    virtual void Click();

private:
    friend class Window;
    virtual void OnCommand(HWND from, int code);
    // A notification of a common control; the result goes back to the control.
    virtual LRESULT OnNotify(const NMHDR& header);

protected:
    HWND hwnd_ = nullptr;
    ControlKind kind_ = ControlKind::Label;
    COLORREF textColour_ = colours::None;
    COLORREF background_ = colours::None;
    std::function<void()> onClick_;
};

class CheckBox : public Control {
public:
    bool Checked() const;
    // Like a click of the user: the handler runs when the state changes.
    void SetChecked(bool checked);
};

// A group box holding a column of radio buttons; ItemIndex -1 when none is selected.
class RadioGroup : public Control {
public:
    int ItemIndex() const { return itemIndex_; }
    // Like a click of the user: the handler runs when the selection changes.
    void SetItemIndex(int index);
    void ClickItem(int index);
    HWND Item(int index) const { return items_.at(static_cast<std::size_t>(index)); }

private:
    friend class Window;
    void OnCommand(HWND from, int code) override;
    void Select(int index);
    std::vector<HWND> items_;
    int itemIndex_ = -1;
};

// A multi-line text area.
class Memo : public Control {
public:
    void Clear();
    // Adds text after the last character, whatever the caret's place.
    void Append(const std::string& text);
    // The text's lines, split at CR LF, a lone CR or a lone LF.
    std::vector<std::string> Lines() const;
    // Replaces the text with these lines, each but the last followed by CR LF.
    void SetLines(const std::vector<std::string>& lines);
    void SetReadOnly(bool readOnly);
};

// A one-line text box that takes digits only: other typed characters are refused without touching
// the text, and pasted text keeps its digits. Copy, cut, paste and undo keep working.
class DigitsOnlyEdit : public Control {
public:
    // Once the control exists.
    void KeepDigitsOnly();
    // Pastes text as the clipboard's paste would.
    void Paste(const std::string& text);

private:
    void PasteClipboard();
    static LRESULT CALLBACK Filter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);
};

// A list of captioned items with small icons.
class ListView : public Control {
public:
    void SetImages(HIMAGELIST images);
    void SetBackground(COLORREF colour);
    void Clear();
    void Add(const std::string& caption, int image);
    int Count() const;
    std::string ItemText(int index) const;
    int ItemImage(int index) const;
    int SelectedIndex() const;   // -1 when none
    // Like a click of the user: the selection handler runs.
    void Select(int index);

    std::function<void()> onSelect;        // the selection changed
    std::function<void()> onDoubleClick;
    // Enter in the list: it runs onEnter when wantsEnter says so at that moment, else it goes to
    // the window's default button. Once the control exists.
    void TakeEnterWhen(std::function<bool()> wantsEnter, std::function<void()> onEnter);

private:
    LRESULT OnNotify(const NMHDR& header) override;
    static LRESULT CALLBACK EnterFilter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);
    std::function<bool()> wantsEnter_;
    std::function<void()> onEnter_;
};

// Fixed results of a modal window.
enum class ModalResult { None, OK, Cancel };

struct ControlSpec {
    Control* control;
    ControlKind kind;
    std::string caption;
    int x, y, width, height;
    const FontSpec* font = &DefaultFont;
    COLORREF textColour = colours::None;
    std::function<void()> onClick = {};
    std::vector<std::string> items = {};   // of a radio group
    COLORREF background = colours::None;   // of a text box; the window's own when None
};

struct FrameSpec {
    std::string caption;
    int clientWidth, clientHeight;
    DWORD style;
    COLORREF background = colours::None;   // the system's face colour when None
    const FontSpec* font = &DefaultFont;
};

class Window {
public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND hwnd() const { return hwnd_; }
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool Visible() const { return IsWindowVisible(hwnd_) != FALSE; }
    void Show();
    void Hide();

    // Shows the window, disables its owner and runs messages until a result is set.
    ModalResult ShowModal(HWND owner);
    ModalResult modalResult = ModalResult::None;

    // Where failures that escape a handler go (the program's default error report).
    static std::function<void(const std::string&)> reportFailure;
    // Runs a handler; a failure that escapes it goes to the default error report. False when
    // one did.
    static bool Guarded(const std::function<void()>& handler);

    // A top-level window of this program (not a message box or a system dialog).
    static bool IsProgramWindow(HWND hwnd);
    // The program's window of that handle, or null.
    static Window* FromHandle(HWND hwnd);
    // After each message: the window that holds the focus notes which control has it, and shows
    // which push button Enter would press.
    static void FollowFocus();
    // The window the user works in: the innermost modal window shown, else the main window.
    // Message boxes belong to it, so that it stays disabled while they are open.
    static HWND UserWindow();

    // The focus goes back to the control that had it last (or the first Tab stop) when it is
    // nowhere in the window, as after a listing that disabled the control that had it.
    void RegainFocus();
    // Notes the control that has the focus now, before something takes it away.
    void RememberFocus();

    // Whether a command of the window runs (see BusyScope).
    bool Busy() const { return busy_ > 0; }

protected:
    friend class BusyScope;
    // Enables or disables the window's commands that would start a second walk, rendering or
    // connection while one runs; nothing by default.
    virtual void SetCommandsEnabled(bool /*enabled*/) {}
    // The last command that ran has ended and its commands are enabled again.
    virtual void OnNoLongerBusy() {}

    void CreateFrame(const FrameSpec& frame);
    // Creates controls; (x, y) of each entry are taken relative to (originX, originY).
    void CreateControls(const std::vector<ControlSpec>& layout, int originX = 0, int originY = 0);
    void CenterOnScreen();
    // This window is the program's main window (see UserWindow).
    void BecomeMainWindow();

    // Messages the window handles itself; the default routes commands and colours.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The user or the system asks the window to close; the default hides a modal window.
    virtual void OnCloseRequest();

    // The push button that Enter presses while the focus is on a control that is not a push button
    // itself (a focused push button is pressed by Enter); the one of SetDefaultButton by default.
    void SetDefaultButton(Control& button);
    virtual Control* DefaultButton(HWND focus);

    // A window with a sizing border: the client area's new size in pixels. The window never gets
    // smaller than the size it was made with.
    virtual void OnResize(int clientWidth, int clientHeight);

    HWND hwnd_ = nullptr;
    int showCommand_ = SW_SHOW;   // how Show shows the window when it is hidden

private:
    static LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT ColourControl(HDC dc, HWND control);
    void RestoreFocus();
    void ShowDefaultButton(HWND focus);

    static HWND mainWindow_;
    static std::vector<HWND> modalWindows_;   // innermost last

    COLORREF background_ = colours::None;
    HWND lastFocus_ = nullptr;   // the control that had the focus last
    Control* defaultButton_ = nullptr;
    SIZE minimumSize_{0, 0};         // of a window with a sizing border: its first size
    std::map<HWND, Control*> controls_;
    int nextId_ = 100;
    bool inModalLoop_ = false;
    int busy_ = 0;   // BusyScopes open
};

// While a command of a window runs (a walk, a rendering, a connection), the window's commands that
// would start another are disabled; they come back when the outermost scope ends, failed or not,
// and the focus with them (disabling the control that had it took it away). Scopes nest.
class BusyScope {
public:
    explicit BusyScope(Window& window);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Window& window_;
};
