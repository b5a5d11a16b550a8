/*
 * Converts file names between raw bytes or UTF-16 and UTF-8 text, writing what UTF-8 cannot carry
 * as escapes in angle brackets: two digits for a byte, four for a UTF-16 unit, and # with 1 to 16
 * digits for a file identity in front of the name. FormAt alone decides what counts as an escape.
 * The writers escape a literal "<" just where FormAt would see one, so that the readers can
 * restore it; the readers return nothing for an escape that does not suit their kind of name.
 */
#include "text/name_escape.h"

#include "text/integers.h"
#include "text/utf8.h"

namespace {

// Lower-case digits do not count, so "<3c>" is plain text while "<3C>" is an escape.
bool IsCapitalHexDigit(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The forms of escape, as the characters after "<" tell them.
enum class Form { None, Byte, Unit, Identity };

// Which escape starts at units[at] (a "<"), and its length; units are bytes or UTF-16 units, the
// forms' characters being ASCII in both.
template <typename Units>
Form FormAt(const Units& units, std::size_t at, std::size_t& length) {
    if (at >= units.size() || units[at] != '<') return Form::None;
    std::size_t end = at + 1;
    const bool identity = end < units.size() && units[end] == '#';
    if (identity) ++end;
    // The loop stops after 17 digits: enough to tell a valid 16 from too many, without scanning a
    // long run.
    std::size_t digits = 0;
    while (end < units.size() && digits <= 16 && IsCapitalHexDigit(static_cast<char32_t>(units[end]))) ++end, ++digits;
    if (end == units.size() || units[end] != '>') return Form::None;
    // Set before the form is settled, so length means something only when the result is not None:
    // "<ABC>" leaves 5 there.
    length = end + 1 - at;
    if (identity) return digits >= 1 && digits <= 16 ? Form::Identity : Form::None;
    if (digits == 2) return Form::Byte;
    if (digits == 4) return Form::Unit;
    return Form::None;
}

template <typename Units>
bool ReadsAsEscape(const Units& units, std::size_t at) {
    std::size_t length = 0;
    return FormAt(units, at, length) != Form::None;
}

void AppendByteEscape(std::string& out, unsigned byte) {
    out += '<';
    out += CapitalHexDigit(byte >> 4);
    out += CapitalHexDigit(byte & 0xF);
    out += '>';
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // The lead byte takes the high bits and each following byte six more: U+00E9 gives C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // The 20 bits left after subtracting 0x10000 are split in two halves: U+1F600 leaves
        // 0xF600 and gives D83D DE00.
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// The value of the hexadecimal digits of text[from, to).
std::uint64_t HexValue(std::string_view text, std::size_t from, std::size_t to) {
    std::uint64_t value = 0;
    // The digits must already have been accepted by FormAt, since HexDigitValue gives -1 for
    // anything else. Sixteen digits just fill the 64 bits.
    for (std::size_t i = from; i < to; ++i) value = value * 16 + static_cast<unsigned>(HexDigitValue(text[i]));
    return value;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool HoldsNameEscape(std::string_view text) {
    // Each "<" is tried in turn, because one that opens nothing may be followed by one that does,
    // as in "<<41>".
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1))
        if (ReadsAsEscape(text, at)) return true;
    return false;
}

std::string EscapedNameOfBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const DecodedCharacter character = DecodeCharacter(bytes, at);
        const std::size_t end = at + character.length;
        // The length separates a byte that does not decode from a genuine U+FFFD, which takes
        // three bytes in UTF-8.
        if (character.codePoint == U'\uFFFD' && character.length == 1) {   // no character of UTF-8
            AppendByteEscape(out, static_cast<unsigned char>(bytes[at]));
        } else if (bytes[at] == '<' && ReadsAsEscape(bytes, at)) {
            // Only the "<" is replaced: a name "<41>" becomes "<3C>41>", which reads back as "<"
            // followed by the plain text "41>".
            AppendByteEscape(out, '<');
        } else {
            out.append(bytes, at, end - at);
        }
        at = end;
    }
    return out;
}

std::optional<std::string> BytesOfEscapedName(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        switch (FormAt(text, at, length)) {
        case Form::None:
            bytes += text[at++];
            // Goes on with the loop, skipping the step by length below, which has no meaning for a
            // plain byte.
            continue;
        case Form::Byte:
            bytes += static_cast<char>(HexValue(text, at + 1, at + 3));
            break;
        default:
            // A UTF-16 unit or a file identity cannot be part of a name made of bytes.
            return std::nullopt;
        }
        at += length;
    }
    return bytes;
}

std::string EscapedNameOfUtf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t at = 0; at < units.size(); ++at) {
        const char16_t unit = units[at];
        if (IsHighSurrogate(unit) && at + 1 < units.size() && IsLowSurrogate(units[at + 1])) {
            // Joins the pair into one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[at + 1]) - 0xDC00));
            ++at;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            // A surrogate without its partner has no UTF-8 form, so its four digits are written,
            // high one first: "<D800>".
            out += '<';
            for (int shift = 12; shift >= 0; shift -= 4) out += CapitalHexDigit((unit >> shift) & 0xF);
            out += '>';
        } else if (unit == '<' && ReadsAsEscape(units, at)) {
            AppendByteEscape(out, '<');
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::optional<std::u16string> Utf16OfEscapedName(std::string_view text) {
    std::u16string units;
    units.reserve(text.size());
    std::size_t at = 0;
    // An identity is skipped only at the very start; one met later makes the whole name
    // unreadable. Callers that need its value use FileIdentityOfEscapedName.
    if (const auto identity = FileIdentityOfEscapedName(text)) at = identity->nameStart;
    while (at < text.size()) {
        std::size_t length = 0;
        switch (FormAt(text, at, length)) {
        case Form::Byte:
            // In a UTF-16 name the byte form stands only for a literal "<"; other byte values are
            // refused.
            if (HexValue(text, at + 1, at + 3) != '<') return std::nullopt;
            units += u'<';
            break;
        case Form::Unit:
            units += static_cast<char16_t>(HexValue(text, at + 1, at + 5));
            break;
        case Form::Identity:
            return std::nullopt;
        case Form::None: {
            const DecodedCharacter character = DecodeCharacter(text, at);
            if (character.codePoint == U'\uFFFD' && character.length == 1) return std::nullopt;   // not UTF-8
            AppendUtf16(units, character.codePoint);
            // Replaces whatever FormAt left in length, so that the step below covers exactly the
            // decoded character.
            length = character.length;
            break;
        }
        }
        at += length;
    }
    return units;
}

std::string NameWithFileIdentity(std::uint64_t id, std::string_view name) {
    std::string digits;
    // The body runs at least once, so that an id of 0 gives "<#0>". Digits come out lowest first
    // and are therefore put in front: 0x1A3 gives 3, A, 1 and then "<#1A3>". The name is appended
    // as it is, so it must already be escaped.
    do {
        digits.insert(digits.begin(), CapitalHexDigit(id & 0xF));
        id >>= 4;
    } while (id != 0);
    return "<#" + digits + ">" + std::string(name);
}

std::optional<EscapedFileIdentity> FileIdentityOfEscapedName(std::string_view text) {
    std::size_t length = 0;
    if (FormAt(text, 0, length) != Form::Identity) return std::nullopt;
    // The digits lie between "<#" and ">": for "<#1F>a" the length is 5, the digits are at 2 and
    // 3, and the name starts at 5.
    return EscapedFileIdentity{HexValue(text, 2, length - 1), length};
}
