/*
 * Scales layout sizes to the screen, hands out cached fonts and brushes, and measures text. Font
 * passes its height through Scale, and callers share the cached handles, so they must not delete
 * them.
 */
#include "win/gdi.h"

#include <map>
#include <tuple>

#include "win/handles.h"
#include "win/text_encoding.h"

int Scale(int pixels) {
    static const int dpi = [] {
        const WindowDc screen(nullptr);
        const int value = GetDeviceCaps(screen.Get(), LOGPIXELSY);
        return value > 0 ? value : 96;
    }();
    // MulDiv rounds to the nearest: 11 pixels at 120 dots per inch are 13.75 and give 14.
    return MulDiv(pixels, dpi, 96);
}

HFONT Font(const FontSpec& wanted) {
    static std::map<std::tuple<std::wstring, int, bool>, HFONT> fonts;
    const auto key = std::make_tuple(std::wstring(wanted.face), wanted.pixelHeight, wanted.bold);
    auto found = fonts.find(key);
    if (found != fonts.end()) return found->second;
    // A negative height asks for the characters' height; a positive one would mean the whole cell,
    // with its internal leading, and give smaller letters.
    HFONT font = CreateFontW(-Scale(wanted.pixelHeight), 0, 0, 0, wanted.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, wanted.face);
    fonts.emplace(key, font);
    return font;
}

HBRUSH SolidBrush(COLORREF colour) {
    static std::map<COLORREF, HBRUSH> brushes;
    auto found = brushes.find(colour);
    if (found != brushes.end()) return found->second;
    HBRUSH brush = CreateSolidBrush(colour);
    brushes.emplace(colour, brush);
    return brush;
}

int TextWidth(const std::string& text, HFONT font) {
    const WindowDc screen(nullptr);
    const SelectedObject selected(screen.Get(), font);
    const std::wstring wide = Utf8ToWide(text);
    SIZE size{};
    GetTextExtentPoint32W(screen.Get(), wide.c_str(), static_cast<int>(wide.size()), &size);
    return size.cx;
}
