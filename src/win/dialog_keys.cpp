#include "win/dialog_keys.h"

#include "win/window.h"

namespace {

bool IsKeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

bool IsMultiLineEdit(HWND hwnd) {
    wchar_t className[16] = L"";
    GetClassNameW(hwnd, className, 16);
    return lstrcmpiW(className, L"Edit") == 0 && (GetWindowLongW(hwnd, GWL_STYLE) & ES_MULTILINE);
}

// Enter where no control takes it: the window's default button, when it has one and it is enabled.
void PressDefaultButton(HWND window) {
    const LRESULT answer = SendMessageW(window, DM_GETDEFID, 0, 0);
    if (HIWORD(answer) != DC_HASDEFID) return;
    HWND button = GetDlgItem(window, LOWORD(answer));
    if (button && IsWindowEnabled(button)) SendMessageW(button, BM_CLICK, 0, 0);
}

bool IsPushButton(HWND hwnd) {
    return (SendMessageW(hwnd, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

void MoveFocus(HWND window, HWND from, bool backwards) {
    HWND next = GetNextDlgTabItem(window, from, backwards);
    if (!next) return;
    SetFocus(next);
    if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
}

// The keys that the system's dialog handling gets wrong in our windows: a multi-line text wants
// every key, so Tab would stay in it and Escape would make it close the window; a push button
// that is not a dialog's default one ignores Enter. True when the key has been handled.
bool HandleDialogKey(HWND window, const MSG& message) {
    if (message.message != WM_KEYDOWN) return false;
    HWND focus = message.hwnd;
    if (IsMultiLineEdit(focus)) {
        if (message.wParam == VK_TAB) {
            if (!IsKeyDown(VK_CONTROL))
                MoveFocus(window, focus, IsKeyDown(VK_SHIFT));
            else if (!(GetWindowLongW(focus, GWL_STYLE) & ES_READONLY))
                SendMessageW(focus, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\t"));
            return true;
        }
        if (message.wParam == VK_ESCAPE) {
            SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        // A text that cannot be edited has no use for Enter: the window's default button takes it.
        if (message.wParam == VK_RETURN && (GetWindowLongW(focus, GWL_STYLE) & ES_READONLY)) {
            PressDefaultButton(window);
            return true;
        }
        return false;
    }
    if (message.wParam == VK_RETURN && IsPushButton(focus)) {
        SendMessageW(focus, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

}  // namespace

void DispatchUiMessage(MSG& message) {
    HWND window = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (window && Window::IsProgramWindow(window)) {
        if (HandleDialogKey(window, message) || IsDialogMessageW(window, &message)) {
            Window::FollowFocus();
            return;
        }
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
    Window::FollowFocus();
}
