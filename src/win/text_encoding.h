// Text at the Win32 boundary: UTF-8 inside the program, UTF-16 for the W functions, and the
// ANSI code page (or UTF-8 with a byte-order mark) in the text files the program writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
void WideToUtf8(const wchar_t* text, std::size_t length, std::string& out);

// The text in the ANSI code page; false when a character has no place in it.
bool Utf8ToAnsi(std::string_view text, std::string& ansi);
// The same conversion over the text itself; when it gives false, the text is left spoiled.
bool Utf8ToAnsiInPlace(std::string& text);
// The UTF-8 text of bytes in the ANSI code page.
std::string AnsiToUtf8(std::string_view bytes);

// The bytes of a text file holding these lines, each ended by CR LF: in the ANSI code page when
// every character can be written in it, otherwise in UTF-8 after a byte-order mark.
std::string TextFileBytes(const std::vector<std::string>& lines);
// The same for a text whose lines already end with CR LF.
std::string TextFileBytesOfText(std::string_view text);

// The UTF-8 text of a text file's bytes: a UTF-8 byte-order mark means UTF-8, anything else the
// ANSI code page.
std::string TextFromFileBytes(std::string_view bytes);
