/*
 * Splits, trims, compares and retouches texts held as UTF-8, working byte by byte. The two line
 * splitters share one scanner, ForEachTextLine, and differ only in whether the text is first cut
 * at a NUL byte. Case folding goes through the one-byte LowerAscii, so accented letters keep their
 * case and compare byte for byte.
 */
#include "text/strings.h"

// Without a NUL, find gives npos and substr takes the whole text.
StringList SplitTextLines(std::string_view text) { return SplitAllTextLines(text.substr(0, text.find('\0'))); }

StringList SplitAllTextLines(std::string_view text) {
    StringList lines;
    ForEachTextLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

void ForEachTextLine(std::string_view text, const std::function<void(std::string_view line)>& onLine) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            onLine(text.substr(start));
            break;
        }
        onLine(text.substr(start, end - start));
        // CR LF is one line end: "a", CR LF, CR LF, "b" gives "a", "" and "b". The size test comes
        // first, as a CR that ends the text has no next byte.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

std::string TextAfterLast(const std::string& text, const char* separators) {
    const auto cut = text.find_last_of(separators);
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

std::string_view Trimmed(std::string_view text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass as blanks without the
    // cast, and a final "é" would be cut.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string WithNonBreakingSpaces(std::string_view text) {
    constexpr std::string_view NonBreakingSpace = "\u00A0";
    constexpr std::string_view OpeningQuote = "«", ClosingQuote = "»";
    std::string result;
    result.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') {
            const std::string_view next = text.substr(i + 1);
            const bool beforeMark = next.starts_with(':') || next.starts_with('!') || next.starts_with('?') ||
                                    next.starts_with(ClosingQuote);
            // Looks back at what was written, so of two spaces after "«" only the first changes.
            const bool afterQuote = std::string_view(result).ends_with(OpeningQuote);
            if (beforeMark || afterQuote) {
                result += NonBreakingSpace;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = LowerAscii(c);
    return lower;
}

namespace {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

}  // namespace

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && EqualIgnoringAsciiCase(text.substr(0, start.size()), start);
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view end) {
    // The size test keeps the subtraction from wrapping below zero.
    return text.size() >= end.size() && EqualIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
}
