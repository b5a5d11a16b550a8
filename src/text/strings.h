// Texts and lists of texts: the small toolbox that every part of the program uses. UTF-8 in
// std::string; lengths and positions count bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// An ordered list of texts, unsorted, duplicates allowed.
using StringList = std::vector<std::string>;

// The lines of a text as a string list reads them: split at CR LF, a lone CR or a lone LF; a final
// line end adds no empty line; the text ends at a NUL byte.
StringList SplitTextLines(std::string_view text);
// The same, where a NUL byte is an ordinary character of its line: for the program's own files and
// for listings, whose lines after a NUL must not vanish without a word.
StringList SplitAllTextLines(std::string_view text);
// Each line of SplitAllTextLines(text) handed to onLine in order, as a view into text.
void ForEachTextLine(std::string_view text, const std::function<void(std::string_view line)>& onLine);

// The text after the last of the given separator bytes (the whole text when it holds none).
std::string TextAfterLast(const std::string& text, const char* separators);

// ASCII letters in lower case, every other byte as it is (protocol words, host names, extensions:
// texts whose case is ASCII's alone).
char LowerAscii(char c);
std::string LowerAscii(std::string_view text);
// Whether text starts or ends with the other text, ASCII letters in either case ("FTP://h" starts
// with "ftp://", "Rapport.RAP" ends with ".rap").
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view start);
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view end);

// The text without the spaces and control characters (bytes 0 to 32) at both ends.
std::string_view Trimmed(std::string_view text);

// French typography for the program's own messages: the space before ":", "!", "?" and "»", and
// the one after "«", made non-breaking (U+00A0), so that no line of a message starts with a lone
// mark. Other spaces, and a text that has them already, are left as they are.
std::string WithNonBreakingSpaces(std::string_view text);
