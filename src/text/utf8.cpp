/*
 * Finds where UTF-8 characters start and end, and decodes them, in bytes that may be broken. Two
 * measures of length are used: AnnouncedLength trusts the first byte and serves CharacterEnd and
 * PreviousCharacterStart, while WellFormedLength checks the whole sequence and serves validation
 * and decoding. A byte that fits nowhere counts as one character, so a loop over a text always
 * moves on.
 */
#include "text/utf8.h"

#include <algorithm>

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the sequence that a byte announces: 1 for ASCII and for a byte that starts no
// sequence (a stray continuation byte, 0xF8 and above).
std::size_t AnnouncedLength(char first) {
    const auto byte = static_cast<unsigned char>(first);
    if (byte >= 0xF8) return 1;
    if (byte >= 0xF0) return 4;
    if (byte >= 0xE0) return 3;
    if (byte >= 0xC0) return 2;
    return 1;
}

// The length of the well-formed character at text[at], or 0.
std::size_t WellFormedLength(std::string_view text, std::size_t at) {
    // Reads text[at] unchecked: the caller makes sure that at is inside the text.
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;   // bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;        // overlong
        if (lead == 0xED) high = 0x9F;       // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;        // overlong
        if (lead == 0xF4) high = 0x8F;       // beyond U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not well formed, and the bytes read below are
    // known to exist.
    if (text.size() - at < length) return 0;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!IsContinuationByte(text[at + i])) return 0;
    return length;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = WellFormedLength(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::size_t CharacterEnd(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    const std::size_t sequenceEnd = std::min(at + AnnouncedLength(text[at]), text.size());
    std::size_t end = at + 1;
    while (end < sequenceEnd && IsContinuationByte(text[end])) ++end;
    return end;
}

std::size_t PreviousCharacterStart(std::string_view text, std::size_t end) {
    if (end == 0) return 0;
    // Steps back over at most three continuation bytes, the most a character has.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && IsContinuationByte(text[start])) --start;
    // The start found must lead back to end. For "a" then a stray 0x80, the walk reaches "a",
    // whose end is 1 and not 2, so the stray byte stands alone.
    return CharacterEnd(text, start) == end ? start : end - 1;
}

std::size_t WellFormedCharacterEnd(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    const std::size_t length = WellFormedLength(text, at);
    return at + (length == 0 ? 1 : length);
}

DecodedCharacter DecodeCharacter(std::string_view text, std::size_t at) {
    const std::size_t length = WellFormedLength(text, at);
    if (length == 0) return {U'\uFFFD', 1};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (length == 1) return {byte(0), 1};
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. "é" (C3 A9)
    // gives 3, then 3 * 64 + 0x29 = 0xE9.
    char32_t code = byte(0) & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte(i) & 0x3F);
    return {code, length};
}
