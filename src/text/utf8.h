// Reading UTF-8 byte by byte, whatever the bytes hold: texts from servers and files may be in
// another encoding or broken.
#pragma once

#include <cstddef>
#include <string_view>

// Well-formed UTF-8 (RFC 3629): no overlong form, no surrogate, nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// Where the character that starts at byte `at` ends: as far as its first byte announces, while the
// bytes that follow are continuation bytes. A byte that starts no character (a stray continuation
// byte, 0xF8 and above) is a character of its own.
std::size_t CharacterEnd(std::string_view text, std::size_t at);

// Where the character that ends just before byte `end` starts (the inverse of CharacterEnd).
std::size_t PreviousCharacterStart(std::string_view text, std::size_t end);

// The end of the well-formed character at byte `at`, or at + 1 when the bytes there form none
// (a name in another encoding).
std::size_t WellFormedCharacterEnd(std::string_view text, std::size_t at);

// The code point of the well-formed character at text[at] and its length in bytes; a byte that
// starts none is U+FFFD of length 1.
struct DecodedCharacter {
    char32_t codePoint;
    std::size_t length;
};
DecodedCharacter DecodeCharacter(std::string_view text, std::size_t at);
