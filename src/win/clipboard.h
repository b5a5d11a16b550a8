// The clipboard, as plain Unicode text.
#pragma once

#include <windows.h>

#include <string>

// Replaces the clipboard's content with the text; throws with a French message when it cannot.
void PutOnClipboard(HWND owner, const std::string& text);

// The clipboard's text, or empty text when it holds none.
std::string ClipboardText(HWND owner);
