#include "win/text_encoding.h"

#include <windows.h>

namespace {

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

std::wstring MultiByteToWide(UINT codePage, std::string_view text) {
    std::wstring wide;
    if (text.empty()) return wide;
    const int size = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    wide.resize(static_cast<std::size_t>(size));
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// The text in the ANSI code page, or false when a character has no place in it.
bool WideToAnsi(std::wstring_view text, std::string& out) {
    out.clear();
    if (text.empty()) return true;
    const UINT codePage = GetACP();
    if (codePage == CP_UTF8) return false;
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, &lossy);
    if (lossy || size <= 0) return false;
    out.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, &lossy);
    return !lossy;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text) { return MultiByteToWide(CP_UTF8, text); }

void WideToUtf8(const wchar_t* text, std::size_t length, std::string& out) {
    if (length == 0) {
        out.clear();
        return;
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
}

std::string WideToUtf8(std::wstring_view text) {
    std::string out;
    WideToUtf8(text.data(), text.size(), out);
    return out;
}

bool Utf8ToAnsi(std::string_view text, std::string& ansi) { return WideToAnsi(Utf8ToWide(text), ansi); }

std::string AnsiToUtf8(std::string_view bytes) { return WideToUtf8(MultiByteToWide(CP_ACP, bytes)); }

std::string TextFileBytes(const std::vector<std::string>& lines) {
    std::string text;
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size() + 2;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    std::string ansi;
    if (Utf8ToAnsi(text, ansi)) return ansi;
    return std::string(Utf8ByteOrderMark) + text;
}

std::string TextFromFileBytes(std::string_view bytes) {
    if (bytes.starts_with(Utf8ByteOrderMark)) return std::string(bytes.substr(Utf8ByteOrderMark.size()));
    return AnsiToUtf8(bytes);
}
