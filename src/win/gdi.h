// Fonts, colours and pixel scaling for the program's windows.
#pragma once

#include <windows.h>

#include <string>

struct FontSpec {
    const wchar_t* face;
    int pixelHeight;   // character height, as the layout tables give it
    bool bold = false;
};

inline const FontSpec DefaultFont{L"MS Sans Serif", 11};

namespace colours {
inline constexpr COLORREF SkyBlue = RGB(166, 202, 240);
inline constexpr COLORREF Yellow = RGB(255, 255, 0);
inline constexpr COLORREF Red = RGB(255, 0, 0);
inline constexpr COLORREF Black = RGB(0, 0, 0);
inline constexpr COLORREF None = CLR_INVALID;
}  // namespace colours

// Layout pixels at 96 dots per inch, scaled to the screen's resolution.
int Scale(int pixels);

// Created once and kept for the program's life.
HFONT Font(const FontSpec& wanted);
HBRUSH SolidBrush(COLORREF colour);

// The width of a single line of text drawn on the screen in this font.
int TextWidth(const std::string& text, HFONT font);
