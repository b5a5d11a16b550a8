// The report of an internal fault in the window program: a message box that names the fault,
// watched from outside in the child program that shows it, and exit code 3 once it is closed.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>

#include "support/cli_run.h"
#include "support/crash_child.h"
#include "support/started_process.h"
#include "win/crash_report.h"
#include "win/text_encoding.h"

namespace {

// The message box of a process, once it shows; none when none came within the time given.
HWND WaitForMessageBox(DWORD processId, DWORD milliseconds) {
    struct Search {
        DWORD processId;
        HWND found;
    } search{processId, nullptr};
    for (const ULONGLONG end = GetTickCount64() + milliseconds; search.found == nullptr && GetTickCount64() < end; Sleep(50)) {
        EnumWindows(
            [](HWND hwnd, LPARAM data) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(hwnd, &owner);
                wchar_t className[16] = L"";
                GetClassNameW(hwnd, className, 16);
                if (owner == s.processId && lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(hwnd)) s.found = hwnd;
                return s.found == nullptr;
            },
            reinterpret_cast<LPARAM>(&search));
    }
    return search.found;
}

std::string TextOf(HWND hwnd) {
    wchar_t text[2048] = L"";
    GetWindowTextW(hwnd, text, 2048);
    return WideToUtf8(text);
}

}  // namespace

TEST(CrashReportBox, NamesTheFaultThenEndsWithExitCodeThree) {
    std::wstring commandLine = L"\"" + CrashChildPath() + L"\" boite acces-fil";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &started));
    const StartedProcess child(started);

    const HWND box = WaitForMessageBox(child.Id(), 60000);
    if (box == nullptr) TerminateProcess(child.Handle(), 99);
    ASSERT_NE(box, nullptr) << "no message box";
    // The program waits for the box to be answered.
    EXPECT_EQ(WaitForSingleObject(child.Handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(TextOf(box), "Varnolet");
    const std::string text = PlainSpaces(TextOf(GetDlgItem(box, 0xFFFF)));
    EXPECT_TRUE(std::regex_match(text, CrashLinePattern(CrashReportLine(true, "exception 0xC0000005 à l'adresse ADRESSE"))))
        << text;

    PostMessageW(box, WM_COMMAND, IDOK, 0);
    const bool ended = WaitForSingleObject(child.Handle(), 60000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(child.Handle(), 99);
    ASSERT_TRUE(ended);
    DWORD exitCode = 0;
    GetExitCodeProcess(child.Handle(), &exitCode);
    EXPECT_EQ(exitCode, CrashExitCode);
}
