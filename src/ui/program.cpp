// varnolet.exe: the program's start.
#include <windows.h>

// MessageBoxW blocks until the box is dismissed; the process then exits with 0.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    MessageBoxW(nullptr, L"La fenêtre principale de Varnolet n'est pas encore disponible.", L"Varnolet",
                MB_ICONINFORMATION);
    return 0;
}
