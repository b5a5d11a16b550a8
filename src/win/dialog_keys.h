// The keyboard of dialogs in every window of the program: Tab and Shift+Tab move through the
// controls in the order they were created, also out of a multi-line text (Ctrl+Tab types a tab
// there); the arrow keys move within a group of radio buttons; Enter presses the focused push
// button; Escape cancels a modal window and does nothing in the main window.
#pragma once

#include <windows.h>

// Hands one message taken from the thread's queue to its window, with that keyboard. Every
// message loop of the program goes through it.
void DispatchUiMessage(MSG& message);
