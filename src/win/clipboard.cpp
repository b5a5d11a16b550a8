#include "win/clipboard.h"

#include <algorithm>
#include <stdexcept>

#include "win/text_encoding.h"

void PutOnClipboard(HWND owner, const std::string& text) {
    const std::wstring wide = Utf8ToWide(text);
    if (!OpenClipboard(owner)) throw std::runtime_error("Le presse-papiers n'est pas disponible.");
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    bool placed = false;
    if (memory) {
        auto* target = static_cast<wchar_t*>(GlobalLock(memory));
        std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, target);
        GlobalUnlock(memory);
        placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!placed) GlobalFree(memory);
    }
    CloseClipboard();
    if (!placed) throw std::runtime_error("Le texte n'a pas pu être copié dans le presse-papiers.");
}

std::string ClipboardText(HWND owner) {
    std::string text;
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = WideToUtf8(wide);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}
