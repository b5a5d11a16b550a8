/*
 * Asks the system for the message of an error code, strips its ending, and falls back on the
 * number when no text is left.
 */
#include "win/system_error.h"

#include <windows.h>

#include <memory>

#include "win/text_encoding.h"

namespace {

// A text FormatMessageW allocated for the caller, freed with LocalFree.
struct LocalFreeDeleter {
    void operator()(wchar_t* text) const { LocalFree(text); }
};

}  // namespace

std::string SystemErrorText(unsigned long errorCode) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        errorCode, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // Owns the buffer before the copy below, which may throw; after a failed call it stays null
    // and nothing is freed.
    const std::unique_ptr<wchar_t, LocalFreeDeleter> owned(buffer);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    // "Introuvable.\r\n" becomes "Introuvable"; a text of such characters alone ends up empty.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    if (text.empty()) return "erreur système " + std::to_string(errorCode);
    return WideToUtf8(text);
}
