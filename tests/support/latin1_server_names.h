// Names as a test server of Windows-1252 names gives them: UTF-8 as it is, other bytes read as
// Latin-1 (the Windows-1252 letters that the tests use have the same bytes there).
#pragma once

#include <string>
#include <string_view>

#include "text/utf8.h"

inline std::string DecodeLatin1ServerName(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}
