// Letting pending user-interface messages run during long work on the user-interface thread.
#pragma once

#include <cstdint>

// Handles every message waiting in the thread's queue. A quit message is put back for the
// main loop.
void RunPendingMessages();

// The program's main message loop: runs until a quit message; its exit code.
int RunMessageLoop();

// Called once per entry or line of long work: looks at the queue only when a time slice has
// passed since it last did (looking costs far more than an entry), and never sleeps.
class UiPump {
public:
    // The milliseconds of a steady clock; the system's (GetTickCount64) by default.
    using Clock = std::uint64_t (*)();
    explicit UiPump(Clock clockMs = nullptr);

    // True when it looked at the queue during this call.
    bool operator()();

private:
    Clock clockMs_;
    std::uint64_t lastLook_ = 0;
};
