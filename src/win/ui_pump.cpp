#include "win/ui_pump.h"

#include <windows.h>

namespace {
constexpr std::uint64_t TimeSliceMs = 15;
}

void RunPendingMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool UiPump::operator()() {
    const std::uint64_t now = GetTickCount64();
    if (now - lastLook_ < TimeSliceMs) return false;
    RunPendingMessages();
    lastLook_ = GetTickCount64();
    return true;
}
