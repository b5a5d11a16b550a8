#include "win/text_encoding.h"

#include <windows.h>

#include <algorithm>

namespace {

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// Each conversion is one call into a buffer of the largest size it can need, then cut to size:
// half the work of asking for the size first, which costs as much as converting.

std::wstring MultiByteToWide(UINT codePage, std::string_view text) {
    // No code page gives more UTF-16 units than it has bytes.
    std::wstring wide(text.size(), L'\0');
    if (text.empty()) return wide;
    const int size = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                         static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(size > 0 ? size : 0));
    return wide;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::wstring Utf8ToWide(std::string_view text) { return MultiByteToWide(CP_UTF8, text); }

void WideToUtf8(const wchar_t* text, std::size_t length, std::string& out) {
    // A UTF-16 unit takes at most 3 bytes in UTF-8 (a surrogate pair, 2 units, takes 4).
    out.resize(length * 3);
    if (length == 0) return;
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(),
                                         static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size > 0 ? size : 0));
}

std::string WideToUtf8(std::wstring_view text) {
    std::string out;
    WideToUtf8(text.data(), text.size(), out);
    return out;
}

bool Utf8ToAnsiInPlace(std::string& text) {
    // A piece at a time through one small UTF-16 buffer, each piece written back over the bytes it
    // came from: no character takes more bytes in an ANSI code page than in UTF-8, so the part
    // written never reaches the part still to read. A long text (the listing of a million files) is
    // thus never copied, in UTF-16 or in the code page: that much fresh memory would cost more than
    // the conversion itself.
    constexpr std::size_t PieceBytes = 1 << 16;
    const UINT codePage = GetACP();
    if (codePage == CP_UTF8) return false;
    std::wstring wide(std::min(text.size(), PieceBytes), L'\0');
    std::size_t read = 0, written = 0;
    while (read < text.size()) {
        // A piece of whole characters (one that holds no start of a character is taken whole: it
        // can only hold bytes that are no character, and fails as it would anyway).
        const std::size_t most = std::min(text.size() - read, PieceBytes);
        std::size_t length = most;
        while (length > 0 && read + length < text.size() && IsContinuationByte(text[read + length])) --length;
        if (length == 0) length = most;
        const int units = MultiByteToWideChar(CP_UTF8, 0, text.data() + read, static_cast<int>(length), wide.data(),
                                              static_cast<int>(wide.size()));
        BOOL lossy = FALSE;
        const int size = units <= 0 ? 0
                                    : WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), units,
                                                          text.data() + written,
                                                          static_cast<int>(read + length - written), nullptr, &lossy);
        if (lossy || size <= 0) return false;
        written += static_cast<std::size_t>(size);
        read += length;
    }
    text.resize(written);
    return true;
}

bool Utf8ToAnsi(std::string_view text, std::string& ansi) {
    ansi.assign(text);
    return Utf8ToAnsiInPlace(ansi);
}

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
    return TextFileBytesOfText(text);
}

std::string TextFileBytesOfText(std::string_view text) {
    std::string ansi;
    if (Utf8ToAnsi(text, ansi)) return ansi;
    std::string utf8;
    utf8.reserve(Utf8ByteOrderMark.size() + text.size());
    utf8 += Utf8ByteOrderMark;
    utf8 += text;
    return utf8;
}

std::string TextFromFileBytes(std::string_view bytes) {
    if (bytes.starts_with(Utf8ByteOrderMark)) return std::string(bytes.substr(Utf8ByteOrderMark.size()));
    return AnsiToUtf8(bytes);
}
