/*
 * Wraps the system's windows and controls in objects and turns their messages into calls.
 * CreateFrame makes the window and ties it to its object through the window's user data;
 * CreateControls, which needs that window, fills the map from handles to controls. Messages enter
 * through WindowProcedure, and HandleMessage uses the map to pass commands, notifications and
 * colour requests on. Handlers run inside Guarded, so that no exception reaches the system.
 * ShowModal and BusyScope both take input away from a window for a time, and share the remembered
 * focus to give it back afterwards.
 */
#include "win/window.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>

#include "text/strings.h"
#include "win/clipboard.h"
#include "win/dialog_keys.h"
#include "win/text_encoding.h"

namespace {

// Also the mark by which IsProgramWindow knows the program's own windows, so CreateFrame must
// register exactly this name.
constexpr wchar_t WindowClassName[] = L"VarnoletWindow";

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// The length announced first may be larger than the text, so the string is cut to the count that
// GetWindowTextW really copied. The extra character is room for the end mark.
std::string WindowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
    return WideToUtf8(text);
}

struct ClassAndStyle {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

// A radio group is made as a bare group box here; CreateControls adds its buttons. Group boxes and
// labels get no WS_TABSTOP, so Tab passes over them. SS_NOPREFIX shows an "&" in a label as it is.
ClassAndStyle ClassAndStyleOf(ControlKind kind) {
    switch (kind) {
    case ControlKind::Button: return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case ControlKind::CheckBox: return {L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case ControlKind::RadioGroup:
    case ControlKind::GroupBox: return {L"BUTTON", BS_GROUPBOX, 0};
    case ControlKind::Label: return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case ControlKind::Edit: return {L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::Password: return {L"EDIT", ES_AUTOHSCROLL | ES_PASSWORD | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::Memo:
        return {L"EDIT",
                ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL | WS_HSCROLL |
                    WS_VSCROLL | WS_TABSTOP,
                WS_EX_CLIENTEDGE};
    case ControlKind::TreeView:
        return {WC_TREEVIEWW, TVS_HASBUTTONS | TVS_HASLINES | TVS_SHOWSELALWAYS | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::ListView:
        return {WC_LISTVIEWW, LVS_SMALLICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_AUTOARRANGE | WS_TABSTOP,
                WS_EX_CLIENTEDGE};
    }
    return {L"STATIC", 0, 0};
}


// ColourControl asks this instead of going by the message, because a read-only text box asks for
// its colours with WM_CTLCOLORSTATIC, as a label does.
bool IsTextBox(ControlKind kind) {
    return kind == ControlKind::Edit || kind == ControlKind::Password || kind == ControlKind::Memo;
}

// Themed buttons, group boxes among them, draw their text in the theme's colour: a control
// with a colour of its own is drawn in the classic style, which takes it.
void DropVisualStyleForColour(HWND control, COLORREF colour) {
    if (colour != colours::None) SetWindowTheme(control, L" ", L" ");
}

}  // namespace

// ---- Controls

std::string Control::Text() const { return WindowText(hwnd_); }

void Control::SetText(const std::string& text) { SetWindowTextW(hwnd_, Utf8ToWide(text).c_str()); }

void Control::Enable(bool enabled) { EnableWindow(hwnd_, enabled); }

bool Control::Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }

// Acts as the user's click would: the button sends WM_COMMAND to its window, and onClick_ runs
// from there before this returns.
void Control::Click() { SendMessageW(hwnd_, BM_CLICK, 0, 0); }

// The handle matters just to RadioGroup, where several buttons share one control.
void Control::OnCommand(HWND, int code) {
    if (code == BN_CLICKED && onClick_) onClick_();
}

LRESULT Control::OnNotify(const NMHDR&) { return 0; }

bool CheckBox::Checked() const { return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// BM_SETCHECK sends no BN_CLICKED, so the handler is called by hand. Setting the state the box
// already has calls nothing.
void CheckBox::SetChecked(bool checked) {
    if (Checked() == checked) return;
    SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (onClick_) onClick_();
}

// The group is one Tab stop, on the selected item (on the first when none is).
void RadioGroup::Select(int index) {
    // Calls no handler; that is left to the callers. With an index of -1 all items are unchecked
    // and item 0 takes the Tab stop, so that the keyboard can still reach the group.
    itemIndex_ = index;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const bool selected = static_cast<int>(i) == index;
        SendMessageW(items_[i], BM_SETCHECK, selected ? BST_CHECKED : BST_UNCHECKED, 0);
        const bool tabStop = selected || (index < 0 && i == 0);
        const LONG style = GetWindowLongW(items_[i], GWL_STYLE);
        SetWindowLongW(items_[i], GWL_STYLE, tabStop ? style | WS_TABSTOP : style & ~WS_TABSTOP);
    }
}

// -1 clears the selection. With three items, -1 to 2 are accepted and 3 is ignored without an
// error, as is the index already selected.
void RadioGroup::SetItemIndex(int index) {
    if (index < -1 || index >= static_cast<int>(items_.size()) || index == itemIndex_) return;
    Select(index);
    if (onClick_) onClick_();
}

void RadioGroup::ClickItem(int index) { SendMessageW(Item(index), BM_CLICK, 0, 0); }

// CreateControls maps the handle of each item to the group, so `from` tells which one was clicked.
// The selection is updated before onClick_, which can thus read the new index. A click on the
// selected item stays silent.
void RadioGroup::OnCommand(HWND from, int code) {
    if (code != BN_CLICKED) return;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] == from && static_cast<int>(i) != itemIndex_) {
            Select(static_cast<int>(i));
            if (onClick_) onClick_();
        }
    }
}

void Memo::Clear() { SetWindowTextW(hwnd_, L""); }

// Puts an empty selection at the end and replaces it, which inserts the text without rewriting the
// rest. FALSE keeps it out of the undo buffer. No line break is added.
void Memo::Append(const std::string& text) {
    const LRESULT length = GetWindowTextLengthW(hwnd_);
    SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(length), length);
    SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Utf8ToWide(text).c_str()));
}

std::vector<std::string> Memo::Lines() const { return SplitTextLines(Text()); }

// Breaks go between the lines and not after the last: "a" and "b" give "a\r\nb", and an empty list
// empties the box.
void Memo::SetLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    SetText(text);
}

void Memo::SetReadOnly(bool readOnly) { SendMessageW(hwnd_, EM_SETREADONLY, readOnly, 0); }

// Needs the control's handle, so it comes after CreateControls. The filter keeps the address of
// this object, which must therefore stay in place as long as the control exists.
void DigitsOnlyEdit::KeepDigitsOnly() { SetWindowSubclass(hwnd_, Filter, 1, reinterpret_cast<DWORD_PTR>(this)); }

// Keeps the digits and drops the rest: "12 a34" inserts "1234" in place of the selection.
// EM_REPLACESEL does not pass through WM_CHAR, so the filter would not catch other characters
// here. TRUE lets the user undo it.
void DigitsOnlyEdit::Paste(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    SendMessageW(hwnd_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Utf8ToWide(digits).c_str()));
}

LRESULT CALLBACK DigitsOnlyEdit::Filter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR self) {
    if (message == WM_CHAR && wParam >= L' ' && !(wParam >= L'0' && wParam <= L'9')) {
        MessageBeep(MB_OK);
        return 0;   // refused; control characters (backspace, copy, cut, paste, undo) pass
    }
    // Replaces the edit box's own paste, which would insert the clipboard text unfiltered. Guarded
    // because the system calls this procedure and must not meet an exception.
    if (message == WM_PASTE) {
        Window::Guarded([&] { reinterpret_cast<DigitsOnlyEdit*>(self)->PasteClipboard(); });
        return 0;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

void DigitsOnlyEdit::PasteClipboard() { Paste(ClipboardText(hwnd_)); }

void ListView::SetImages(HIMAGELIST images) { ListView_SetImageList(hwnd_, images, LVSIL_SMALL); }

// Both colours are needed: the second fills the area behind the captions, which would otherwise
// stand out from the list.
void ListView::SetBackground(COLORREF colour) {
    ListView_SetBkColor(hwnd_, colour);
    ListView_SetTextBkColor(hwnd_, colour);
}

void ListView::Clear() { ListView_DeleteAllItems(hwnd_); }

// The count before the insertion is the index after the last item. LVITEMW wants a writable text,
// hence the local string.
void ListView::Add(const std::string& caption, int image) {
    std::wstring text = Utf8ToWide(caption);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = Count();
    item.pszText = text.data();
    item.iImage = image;
    SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

int ListView::Count() const { return ListView_GetItemCount(hwnd_); }

// The message returns the number of characters copied. A caption longer than 1023 characters is
// cut, as one place goes to the end mark.
std::string ListView::ItemText(int index) const {
    std::wstring text(1024, L'\0');
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    const auto length = SendMessageW(hwnd_, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    text.resize(static_cast<std::size_t>(length));
    return WideToUtf8(text);
}

int ListView::ItemImage(int index) const {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = index;
    SendMessageW(hwnd_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
}

// Gives -1 when nothing is selected.
int ListView::SelectedIndex() const { return ListView_GetNextItem(hwnd_, -1, LVNI_SELECTED); }

// The list has LVS_SINGLESEL, so the former item loses its selection. The change comes back as
// LVN_ITEMCHANGED, so onSelect runs for a selection made by code too.
void ListView::Select(int index) {
    ListView_SetItemState(hwnd_, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Both functions must be set, as EnterFilter calls wantsEnter_ without a check. The filter holds
// the address of this object, which must not move or go before the control.
void ListView::TakeEnterWhen(std::function<bool()> wantsEnter, std::function<void()> onEnter) {
    wantsEnter_ = std::move(wantsEnter);
    onEnter_ = std::move(onEnter);
    SetWindowSubclass(hwnd_, EnterFilter, 1, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK ListView::EnterFilter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    auto& list = *reinterpret_cast<ListView*>(self);
    const auto isEnter = [](const MSG* key) { return key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN; };
    // Dialog-key handling asks the control which keys it wants. Claiming this one keeps Enter from
    // pressing the default button, and the WM_KEYDOWN then arrives below. lParam is null when the
    // question is not about a particular key.
    if (message == WM_GETDLGCODE && isEnter(reinterpret_cast<const MSG*>(lParam)) && list.wantsEnter_())
        return DefSubclassProc(hwnd, message, wParam, lParam) | DLGC_WANTALLKEYS;
    if (message == WM_KEYDOWN && wParam == VK_RETURN && list.wantsEnter_()) {
        Window::Guarded(list.onEnter_);
        return 0;
    }
    if (message == WM_CHAR && wParam == L'\r') return 0;   // no beep for the Enter just taken
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT ListView::OnNotify(const NMHDR& header) {
    if (header.code == NM_DBLCLK && onDoubleClick) {
        onDoubleClick();
    } else if (header.code == LVN_ITEMCHANGED && onSelect) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        // Counts just the passage from unselected to selected. When the selection moves from item
        // 2 to item 5, both send notifications, and the one for item 5 calls onSelect.
        if ((change.uChanged & LVIF_STATE) && (change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED))
            onSelect();
    }
    return 0;
}

// ---- Windows

std::function<void(const std::string&)> Window::reportFailure;
HWND Window::mainWindow_ = nullptr;
std::vector<HWND> Window::modalWindows_;

// Runs a handler and turns an exception into a call of reportFailure with its text. The result
// tells whether the handler ran to its end. An exception from the report itself is swallowed,
// since there is nobody left to tell.
bool Window::Guarded(const std::function<void()>& handler) {
    std::string failure;
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "Erreur inattendue dans le programme";
    }
    try {
        if (reportFailure) reportFailure(failure);
    } catch (...) {
        // Nothing more can be done for it; the window goes on.
    }
    return false;
}

// If the name cannot be read the buffer stays empty, which matches nothing.
bool Window::IsProgramWindow(HWND hwnd) {
    wchar_t className[64] = L"";
    GetClassNameW(hwnd, className, 64);
    return lstrcmpW(className, WindowClassName) == 0;
}

// The class is checked first, because the user data of a foreign window is no Window pointer. Also
// null for a window whose object has let go of it.
Window* Window::FromHandle(HWND hwnd) {
    if (!hwnd || !IsProgramWindow(hwnd)) return nullptr;
    return reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// The focus is on a control, so the root ancestor is looked up to find the window. Focus on the
// window itself is not recorded: RestoreFocus could do nothing with it.
void Window::FollowFocus() {
    HWND focus = GetFocus();
    if (!focus) return;
    Window* window = FromHandle(GetAncestor(focus, GA_ROOT));
    if (!window || focus == window->hwnd_) return;
    window->lastFocus_ = focus;
    window->ShowDefaultButton(focus);
}

// Keeps a pointer to the button, which must live as long as the window uses it.
void Window::SetDefaultButton(Control& button) {
    defaultButton_ = &button;
    ShowDefaultButton(GetFocus());
}

Control* Window::DefaultButton(HWND) { return defaultButton_; }

// As dialogs show it: the focused push button is drawn as the default one, else the window's
// default button for that focus. The system's dialog keys change these styles too, so each is
// checked again.
void Window::ShowDefaultButton(HWND focus) {
    HWND target = nullptr;
    auto focused = controls_.find(focus);
    if (focused != controls_.end() && focused->second->kind_ == ControlKind::Button) {
        target = focus;
    } else if (Control* button = DefaultButton(focus)) {
        target = button->hwnd();
    }
    for (const auto& [hwnd, control] : controls_) {
        if (control->kind_ != ControlKind::Button) continue;
        const LONG wanted = hwnd == target ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        // The present style is compared first, so that buttons already right are not drawn again.
        if ((GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK) != wanted) SendMessageW(hwnd, BM_SETSTYLE, wanted, TRUE);
    }
}

void Window::OnResize(int, int) {}

// The window the user is working in: the innermost visible modal one, searched from the last
// opened, else the main window.
HWND Window::UserWindow() {
    for (auto it = modalWindows_.rbegin(); it != modalWindows_.rend(); ++it)
        if (IsWindowVisible(*it)) return *it;
    return mainWindow_;
}

void Window::BecomeMainWindow() { mainWindow_ = hwnd_; }

// The link to the object is cut before DestroyWindow. Messages sent during the destruction then
// get the default handling instead of calling into an object whose derived part is already gone.
Window::~Window() {
    if (mainWindow_ == hwnd_) mainWindow_ = nullptr;
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

void Window::CreateFrame(const FrameSpec& frame) {
    // The class is registered once, at the first frame, and shared by all the frames that follow.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = WindowProcedure;
        windowClass.hInstance = Instance();
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // The system expects a colour index plus 1 where a brush handle would go.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = WindowClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
    background_ = frame.background;
    // The spec gives the client area; the call widens it by the borders and caption. With borders
    // of 8, a client width of 400 becomes left -8 and right 408, so the window is 416 wide.
    RECT bounds{0, 0, Scale(frame.clientWidth), Scale(frame.clientHeight)};
    AdjustWindowRectEx(&bounds, frame.style, FALSE, WS_EX_CONTROLPARENT);
    // Set for resizable windows alone. A cx above 0 later also decides whether HandleMessage calls
    // OnResize and limits the size.
    if (frame.style & WS_THICKFRAME) minimumSize_ = {bounds.right - bounds.left, bounds.bottom - bounds.top};
    // The returned handle is not needed: WindowProcedure receives `this` with WM_NCCREATE and sets
    // hwnd_ itself.
    CreateWindowExW(WS_EX_CONTROLPARENT, WindowClassName, Utf8ToWide(frame.caption).c_str(), frame.style, CW_USEDEFAULT,
                    CW_USEDEFAULT, bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr, nullptr, Instance(),
                    this);
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(Font(*frame.font)), FALSE);
    CenterOnScreen();
}

// The work area leaves out the taskbar. With an area from 0 to 1920 and a width of 600, the left
// edge comes to (1920 - 600) / 2 = 660.
void Window::CenterOnScreen() {
    RECT r;
    GetWindowRect(hwnd_, &r);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int width = r.right - r.left, height = r.bottom - r.top;
    SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Sizes in the specs are unscaled and pass through Scale. The window keeps pointers to the Control
// objects, so these must stay where they are while it exists. The running nextId_ gives controls
// and radio items distinct identifiers, which the answer to DM_GETDEFID needs.
void Window::CreateControls(const std::vector<ControlSpec>& layout, int originX, int originY) {
    static const bool commonControlsReady = [] {
        INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES | ICC_TREEVIEW_CLASSES | ICC_WIN95_CLASSES};
        return InitCommonControlsEx(&classes) != FALSE;
    }();
    (void)commonControlsReady;
    for (const ControlSpec& entry : layout) {
        const ClassAndStyle cs = ClassAndStyleOf(entry.kind);
        HFONT font = Font(*entry.font);
        // A label with a width or height of 0 is sized from its text and its font.
        int width = entry.kind == ControlKind::Label && entry.width == 0 ? TextWidth(entry.caption, font) + 2 : Scale(entry.width);
        int height = entry.kind == ControlKind::Label && entry.height == 0 ? Scale(entry.font->pixelHeight + 4) : Scale(entry.height);
        const int x = Scale(originX + entry.x), y = Scale(originY + entry.y);
        // Each control starts a group of its own for the arrow keys, but for the items of a radio
        // group, which make one group together.
        HWND hwnd = CreateWindowExW(cs.exStyle, cs.className, Utf8ToWide(entry.caption).c_str(),
                                    WS_CHILD | WS_VISIBLE | WS_GROUP | cs.style, x, y, width, height, hwnd_,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId_++)), Instance(), nullptr);
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        Control& control = *entry.control;
        control.hwnd_ = hwnd;
        control.kind_ = entry.kind;
        control.textColour_ = entry.textColour;
        control.background_ = entry.background;
        control.onClick_ = entry.onClick;
        controls_[hwnd] = &control;
        DropVisualStyleForColour(hwnd, entry.textColour);
        // The default limit of an edit control would stop the user from typing in a long text.
        if (entry.kind == ControlKind::Memo) SendMessageW(hwnd, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
        // Version 6 controls would show "●".
        if (entry.kind == ControlKind::Password) SendMessageW(hwnd, EM_SETPASSWORDCHAR, L'*', 0);
        if (entry.kind == ControlKind::RadioGroup) {
            auto& group = static_cast<RadioGroup&>(control);
            // Items share the height below the caption equally, as the toolkit lays them out.
            const int top = entry.font->pixelHeight + 4, count = static_cast<int>(entry.items.size());
            // Computed before scaling. A height of 100 and a font of 13 give a top of 17, and
            // three items get (100 - 17 - 4) / 3 = 26 each, at offsets 17, 43 and 69. An empty
            // group avoids the division by 0.
            const int itemHeight = count ? (entry.height - top - 4) / count : 0;
            for (int i = 0; i < count; ++i) {
                HWND item = CreateWindowExW(
                    0, L"BUTTON", Utf8ToWide(entry.items[static_cast<std::size_t>(i)]).c_str(),
                    WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
                    Scale(originX + entry.x + 8), Scale(originY + entry.y + top + i * itemHeight), Scale(entry.width - 16),
                    Scale(itemHeight), hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId_++)), Instance(),
                    nullptr);
                SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
                DropVisualStyleForColour(item, entry.textColour);
                // The position in items_ is the index that the handlers see, so the order of the
                // spec has to be kept.
                group.items_.push_back(item);
                controls_[item] = &control;
            }
        }
    }
}

std::string Window::Caption() const { return WindowText(hwnd_); }

void Window::SetCaption(const std::string& caption) { SetWindowTextW(hwnd_, Utf8ToWide(caption).c_str()); }

// A hidden window appears in the way showCommand_ asks; one already visible gets SW_SHOW, which
// leaves its size and state as they are.
void Window::Show() {
    ShowWindow(hwnd_, IsWindowVisible(hwnd_) ? SW_SHOW : showCommand_);
    UpdateWindow(hwnd_);
}

void Window::Hide() { ShowWindow(hwnd_, SW_HIDE); }

// Disables the owner and runs a message loop of its own until something sets modalResult, then
// undoes each step. The window is hidden at the end, not destroyed, so it can be shown again.
ModalResult Window::ShowModal(HWND owner) {
    modalResult = ModalResult::None;
    Window* ownerWindow = FromHandle(owner);
    if (ownerWindow) ownerWindow->RememberFocus();   // disabling the owner takes its focus away
    // An owner that was already disabled, by another modal window for instance, must not be
    // enabled by this one at the end.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    // Makes `owner` the owning window, above which the system keeps this one.
    SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    inModalLoop_ = true;
    modalWindows_.push_back(hwnd_);
    Show();
    SetForegroundWindow(hwnd_);
    MSG message;
    while (modalResult == ModalResult::None) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            // A quit message ends this loop and is posted again for the loops outside it, which
            // would otherwise go on running.
            PostQuitMessage(static_cast<int>(message.wParam));
            modalResult = ModalResult::Cancel;
            break;
        }
        DispatchUiMessage(message);
    }
    std::erase(modalWindows_, hwnd_);
    inModalLoop_ = false;
    // Enabled before this window is hidden: with the owner still disabled, the system could
    // activate a window of another program.
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    Hide();
    if (owner) SetActiveWindow(owner);
    if (ownerWindow) ownerWindow->RegainFocus();
    return modalResult;
}

// Does nothing for a hidden or disabled window, such as one with a modal window above it. It
// activates the window just when it is the one the user works in, and leaves a focus already on
// one of its controls alone.
void Window::RegainFocus() {
    if (!hwnd_ || !IsWindowVisible(hwnd_) || !IsWindowEnabled(hwnd_)) return;
    if (UserWindow() == hwnd_ && GetActiveWindow() != hwnd_) SetActiveWindow(hwnd_);
    if (GetActiveWindow() != hwnd_) return;
    HWND focus = GetFocus();
    if (focus && focus != hwnd_ && IsChild(hwnd_, focus)) return;
    RestoreFocus();
}

void Window::OnCloseRequest() {
    // In a modal loop the result alone ends it, and ShowModal does the hiding.
    if (inModalLoop_)
        modalResult = ModalResult::Cancel;
    else
        Hide();
}

// Sets the colours in the device context and returns the brush for the background, as the
// WM_CTLCOLOR messages require.
LRESULT Window::ColourControl(HDC dc, HWND hwnd) {
    // Not the default handling, which would put the system's colours back.
    auto found = controls_.find(hwnd);
    if (found != controls_.end() && IsTextBox(found->second->kind_)) {
        // A text box, read-only ones too, keeps its own colours.
        const Control& box = *found->second;
        const COLORREF background = box.background_ == colours::None ? GetSysColor(COLOR_WINDOW) : box.background_;
        SetTextColor(dc, box.textColour_ == colours::None ? GetSysColor(COLOR_WINDOWTEXT) : box.textColour_);
        SetBkColor(dc, background);
        return reinterpret_cast<LRESULT>(SolidBrush(background));
    }
    // Controls other than text boxes may have a text colour of their own but take the window's
    // background. Radio items are found under their group and share its colour.
    const bool ownColour = found != controls_.end() && found->second->textColour_ != colours::None;
    SetTextColor(dc, ownColour ? found->second->textColour_ : GetSysColor(COLOR_BTNTEXT));
    const COLORREF face = background_ == colours::None ? GetSysColor(COLOR_BTNFACE) : background_;
    SetBkColor(dc, face);
    return reinterpret_cast<LRESULT>(SolidBrush(face));
}

// A case that returns has dealt with the message; one that breaks out leaves it to DefWindowProcW.
LRESULT Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        HWND from = reinterpret_cast<HWND>(lParam);
        auto found = controls_.find(from);
        if (found != controls_.end()) {
            Control* control = found->second;
            const int code = HIWORD(wParam);
            Guarded([&] { control->OnCommand(from, code); });
        } else if (!from && LOWORD(wParam) == IDCANCEL && inModalLoop_) {
            modalResult = ModalResult::Cancel;   // Escape
        }
        return 0;
    }
    case WM_NOTIFY: {
        const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
        auto found = controls_.find(header.hwndFrom);
        if (found == controls_.end()) break;
        // Remains the answer if the handler throws.
        LRESULT result = 0;
        Guarded([&] { result = found->second->OnNotify(header); });
        return result;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
        return ColourControl(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_ERASEBKGND:
        // Without a colour of its own, the window is erased by default with the brush of its
        // class.
        if (background_ == colours::None) break;
        {
            RECT client;
            GetClientRect(hwnd_, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, SolidBrush(background_));
        }
        return 1;
    case WM_CLOSE:
        Guarded([this] { OnCloseRequest(); });
        return 0;
    case WM_ACTIVATE:
        // The focus is still inside the window here; once another is active it is too late to ask.
        if (LOWORD(wParam) == WA_INACTIVE) RememberFocus();
        break;
    // Asked when Enter is pressed, to find the button to push. The answer carries its identifier.
    case DM_GETDEFID: {
        Control* button = DefaultButton(GetFocus());
        if (!button || !button->hwnd()) break;
        return MAKELRESULT(GetDlgCtrlID(button->hwnd()), DC_HASDEFID);
    }
    case WM_SIZE:
        // Minimising reports a size of 0, which a layout should not follow. Windows of fixed size
        // have a minimumSize_ of 0 and get no call.
        if (wParam != SIZE_MINIMIZED && minimumSize_.cx > 0) OnResize(LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_GETMINMAXINFO:
        if (minimumSize_.cx > 0) {
            // Never smaller than the first size, but for a screen smaller than that (a large DPI
            // on a small screen), where the window may shrink to the screen's work area.
            MONITORINFO monitor{};
            monitor.cbSize = sizeof monitor;
            LONG width = minimumSize_.cx, height = minimumSize_.cy;
            if (GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) {
                width = std::min(width, monitor.rcWork.right - monitor.rcWork.left);
                height = std::min(height, monitor.rcWork.bottom - monitor.rcWork.top);
            }
            // A first width of 900 on a work area 800 wide gives a minimum of 800.
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {width, height};
            return 0;
        }
        break;
    case WM_SETFOCUS:
        // The window itself received the focus, which is of no use to the keyboard, so it goes on
        // to a control.
        RestoreFocus();
        return 0;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

// As dialogs do: the window gives the focus back to the control that had it when the user left
// the window, or to its first Tab stop.
void Window::RememberFocus() {
    // Focus outside the window leaves the former memory as it is.
    HWND focus = GetFocus();
    if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
}

void Window::RestoreFocus() {
    HWND target = lastFocus_;
    // The remembered control may since have been destroyed, disabled or hidden; the first Tab stop
    // then takes its place, if there is one.
    if (!target || !IsWindow(target) || !IsChild(hwnd_, target) || !IsWindowEnabled(target) || !IsWindowVisible(target))
        target = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
    if (target) SetFocus(target);
}

LRESULT CALLBACK Window::WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Stored this early because more messages arrive before CreateWindowExW returns, and
    // HandleMessage already needs hwnd_ for them.
    if (message == WM_NCCREATE) {
        auto self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Some messages come before WM_NCCREATE, and others after the object has let go of the window.
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    // The last message of the window. Clearing hwnd_ tells the destructor that there is nothing
    // left to destroy.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // No failure crosses into the system, which could not handle it.
    LRESULT result = 0;
    Guarded([&] { result = self->HandleMessage(message, wParam, lParam); });
    return result;
}

// Scopes may nest: the counter lets just the outermost one disable the commands. The focus is
// remembered first, because disabling the control that has it would lose it.
BusyScope::BusyScope(Window& window) : window_(window) {
    if (window_.busy_++ > 0) return;
    window_.RememberFocus();
    window_.SetCommandsEnabled(false);
}

// The order matters: RestoreFocus passes over disabled controls, so the commands are enabled
// before the focus returns. OnNoLongerBusy runs last, with the window usable again.
BusyScope::~BusyScope() {
    if (--window_.busy_ > 0) return;
    window_.SetCommandsEnabled(true);
    window_.RegainFocus();
    window_.OnNoLongerBusy();
}
