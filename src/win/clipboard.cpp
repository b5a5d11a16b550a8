/*
 * Copies text to and from the Windows clipboard, converting between UTF-8 and UTF-16. Both
 * directions hold the clipboard through a scope object, so returns and exceptions release it.
 * Writing reports failure by throwing, while reading gives an empty string.
 */
#include "win/clipboard.h"

#include <algorithm>
#include <stdexcept>

#include "win/text_encoding.h"

namespace {

// The clipboard, opened for a scope and closed when it goes, whatever throws meanwhile.
class OpenedClipboard {
public:
    explicit OpenedClipboard(HWND owner) : open_(OpenClipboard(owner)) {}
    ~OpenedClipboard() {
        // Closes only what this object opened.
        if (open_) CloseClipboard();
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    bool Open() const { return open_; }

private:
    bool open_;
};

}  // namespace

void PutOnClipboard(HWND owner, const std::string& text) {
    // Converted before opening, so a conversion that throws leaves the clipboard's content
    // untouched.
    const std::wstring wide = Utf8ToWide(text);
    const OpenedClipboard clipboard(owner);
    if (!clipboard.Open()) throw std::runtime_error("Le presse-papiers n'est pas disponible.");
    EmptyClipboard();
    // One extra unit holds the terminating null: "abc" takes 4 units, 8 bytes.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    bool placed = false;
    if (memory) {
        auto* target = static_cast<wchar_t*>(GlobalLock(memory));
        std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, target);
        GlobalUnlock(memory);
        placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        // After a successful SetClipboardData the system owns the block and it must not be freed
        // here; after a failure it is still ours.
        if (!placed) GlobalFree(memory);
    }
    if (!placed) throw std::runtime_error("Le texte n'a pas pu être copié dans le presse-papiers.");
}

std::string ClipboardText(HWND owner) {
    std::string text;
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return text;
    const OpenedClipboard clipboard(owner);
    if (!clipboard.Open()) return text;
    // The handle belongs to the clipboard, so it is unlocked but not freed, and the text is copied
    // out before closing.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = WideToUtf8(wide);
            GlobalUnlock(data);
        }
    }
    return text;
}
