/*
 * Reads integers from text under several sets of rules, each refusing the whole text at the first
 * character that does not fit. ReadDigits and ReadSpacedInteger narrow or widen what
 * ReadStrictInteger accepts; ReadSystemInteger has its own loop because of its hexadecimal forms.
 */
#include "text/integers.h"

#include <limits>

namespace {

int DigitValue(char c, int base) {
    const int value = HexDigitValue(c);
    return value < base ? value : -1;
}

std::string_view WithoutLeadingSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

}  // namespace

std::optional<std::int64_t> ReadStrictInteger(std::string_view text, std::int64_t min, std::int64_t max) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    // An empty text or a lone sign holds no digit.
    if (i == text.size()) return std::nullopt;
    // Accumulated as a negative number, whose range reaches the lowest int64.
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], 10);
        if (digit < 0) return std::nullopt;
        // Tested before multiplying, so the next line cannot overflow. With -922337203685477580 so
        // far, a digit 8 passes and gives the lowest int64, while 9 is refused.
        if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The lowest int64 has no positive counterpart, so 9223372036854775808 without a minus is
        // refused.
        if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
        value = -value;
    }
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<std::int64_t> ReadDigits(std::string_view text, std::int64_t max) {
    // ReadStrictInteger would take a sign, so "+5" and "-0" must be stopped here.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    return ReadStrictInteger(text, 0, max);
}

std::optional<std::int64_t> ReadSpacedInteger(std::string_view text) {
    return ReadStrictInteger(WithoutLeadingSpaces(text), std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::max());
}

std::optional<std::int32_t> ReadSystemInteger(std::string_view text) {
    text = WithoutLeadingSpaces(text);
    std::size_t i = 0;
    bool negative = false;
    // The sign comes before the base prefix: "-$10" reads as -16.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Also refuses a prefix without digits, such as "$" or "0x".
    if (i == text.size()) return std::nullopt;
    // One above the highest int32, so that -2147483648 can be read; the positive 2147483648 is
    // refused after the loop. Checking at each digit also keeps magnitude far from overflowing.
    constexpr std::int64_t magnitudeLimit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0) return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > magnitudeLimit) return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char LowerHexDigit(unsigned value) { return "0123456789abcdef"[value & 15]; }
char CapitalHexDigit(unsigned value) { return "0123456789ABCDEF"[value & 15]; }
