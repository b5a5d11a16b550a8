/*
 * Drains the thread's message queue, either in a main loop that runs until a quit message or in
 * short looks during long work, spaced by a time slice.
 */
#include "win/ui_pump.h"

#include <windows.h>

#include "win/dialog_keys.h"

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
        DispatchUiMessage(message);
    }
}

int RunMessageLoop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchUiMessage(message);
    return static_cast<int>(message.wParam);
}

UiPump::UiPump(Clock clockMs) : clockMs_(clockMs ? clockMs : +[] { return static_cast<std::uint64_t>(GetTickCount64()); }) {}

bool UiPump::operator()() {
    const std::uint64_t now = clockMs_();
    if (now - lastLook_ < TimeSliceMs) return false;
    RunPendingMessages();
    // Read again after the messages have run, so that time spent in their handlers does not use up
    // the next slice.
    lastLook_ = clockMs_();
    return true;
}
