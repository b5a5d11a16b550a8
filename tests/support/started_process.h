// A program that a test started with CreateProcessW: the handles it was given of the process and
// of its first thread, closed when this goes.
#pragma once

#include <windows.h>

#include "win/handles.h"

class StartedProcess {
public:
    StartedProcess() = default;
    explicit StartedProcess(const PROCESS_INFORMATION& started)
        : process_(started.hProcess), thread_(started.hThread), id_(started.dwProcessId) {}

    HANDLE Handle() const { return process_.Get(); }
    DWORD Id() const { return id_; }

private:
    UniqueHandle process_, thread_;
    DWORD id_ = 0;
};
