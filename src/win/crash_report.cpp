#include "win/crash_report.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "text/box_texts.h"
#include "text/strings.h"
#include "win/text_encoding.h"

namespace {

// The pieces of the line, made when the report is installed.
struct ReportTexts {
    CrashReportTo where = CrashReportTo::StandardError;
    std::wstring start;         // "Varnolet-cli 2.4 : erreur interne ("
    std::wstring fault;         // "exception "
    std::wstring faultAddress;  // " à l'adresse "
    std::wstring uncaught;      // "exception C++ non traitée : "
    std::wstring unknownType;   // a C++ exception not derived from std::exception
    std::wstring noException;   // std::terminate called outside of any exception
    std::wstring end;           // ") : le programme s'arrête."
    std::wstring caption;
};

ReportTexts texts;

std::wstring French(std::string_view text) { return Utf8ToWide(WithNonBreakingSpaces(text)); }

// A line built in place: text that would not fit is cut, the room for the line's end aside.
class FixedLine {
public:
    static constexpr std::size_t Capacity = 2048;

    void Append(std::wstring_view text) {
        const std::size_t count = std::min(text.size(), Capacity - length_);
        text.copy(chars_ + length_, count);
        length_ += count;
    }

    void AppendHex(std::uint64_t value, int digits) {
        wchar_t hex[2 + 16] = {L'0', L'x'};
        for (int i = 0; i < digits; ++i) hex[2 + i] = L"0123456789ABCDEF"[(value >> (4 * (digits - 1 - i))) & 0xF];
        Append(std::wstring_view(hex, 2 + static_cast<std::size_t>(digits)));
    }

    // A message in UTF-8 (an exception's what()), cut to whole characters where it does not fit,
    // its line breaks and other control characters turned into spaces so that the line stays one.
    void AppendUtf8(const char* text) {
        const std::size_t room = Capacity - length_ > EndRoom ? Capacity - length_ - EndRoom : 0;
        std::size_t bytes = strnlen(text, room);
        while (bytes > 0 && text[bytes] != '\0' && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
        if (bytes == 0) return;
        const int units = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(bytes), chars_ + length_, static_cast<int>(room));
        for (int i = 0; i < units; ++i)
            if (chars_[length_ + i] < L' ') chars_[length_ + i] = L' ';
        length_ += static_cast<std::size_t>(units > 0 ? units : 0);
    }

    const wchar_t* Text() {
        chars_[length_] = L'\0';
        return chars_;
    }
    int Length() const { return static_cast<int>(length_); }

private:
    static constexpr std::size_t EndRoom = 64;
    wchar_t chars_[Capacity + 1];
    std::size_t length_ = 0;
};

// Static, not on the stack: after a stack overflow there is little of it left.
FixedLine line;
char lineBytes[3 * FixedLine::Capacity];  // UTF-8 takes at most 3 bytes for a UTF-16 unit

std::atomic<DWORD> reportingThread{0};

[[noreturn]] void EndProcess() {
    TerminateProcess(GetCurrentProcess(), CrashExitCode);
    ExitProcess(CrashExitCode);
}

// The first thread that fails makes the report; when the report itself fails in that thread, the
// process ends at once, and any other thread that fails meanwhile waits for the end of the process.
void ClaimReport() {
    const DWORD self = GetCurrentThreadId();
    DWORD reporting = 0;
    if (reportingThread.compare_exchange_strong(reporting, self)) return;
    if (reporting == self) EndProcess();
    Sleep(INFINITE);
}

// As the batch front end writes its messages: as Unicode to a console, otherwise in the ANSI code
// page, or in UTF-8 when a character has no place in it.
void WriteToStandardError() {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(handle, &mode)) {
        WriteConsoleW(handle, line.Text(), static_cast<DWORD>(line.Length()), &written, nullptr);
        return;
    }
    BOOL lossy = FALSE;
    int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, line.Text(), line.Length(), lineBytes, sizeof lineBytes,
                                   nullptr, &lossy);
    if (size <= 0 || lossy)
        size = WideCharToMultiByte(CP_UTF8, 0, line.Text(), line.Length(), lineBytes, sizeof lineBytes, nullptr, nullptr);
    if (size > 0) WriteFile(handle, lineBytes, static_cast<DWORD>(size), &written, nullptr);
}

[[noreturn]] void ReportAndEnd() {
    line.Append(texts.end);
    if (texts.where == CrashReportTo::ErrorBox) {
        MessageBoxW(nullptr, line.Text(), texts.caption.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
    } else {
        line.Append(L"\n");
        WriteToStandardError();
    }
    EndProcess();
}

// A C++ throw is an exception of the system with one of GCC's codes ("GCC" in its low bytes); one
// that nothing catches comes to this filter, and continuing it lets the C++ runtime call
// std::terminate, which reports it with its message (the C runtime's own filter does the same).
bool IsUncaughtThrow(const EXCEPTION_RECORD& record) {
    constexpr DWORD GccMagic = 0x20474343;
    return (record.ExceptionCode & 0x20FFFFFF) == GccMagic && (record.ExceptionFlags & EXCEPTION_NONCONTINUABLE) == 0;
}

LONG WINAPI OnUnhandledFault(EXCEPTION_POINTERS* fault) {
    const EXCEPTION_RECORD& record = *fault->ExceptionRecord;
    if (IsUncaughtThrow(record)) return EXCEPTION_CONTINUE_EXECUTION;
    ClaimReport();
    line.Append(texts.start);
    line.Append(texts.fault);
    line.AppendHex(record.ExceptionCode, 8);
    line.Append(texts.faultAddress);
    line.AppendHex(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress), 2 * sizeof(void*));
    ReportAndEnd();
}

void AppendCurrentException() {
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        line.Append(texts.noException);
        return;
    }
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        line.Append(texts.uncaught);
        line.AppendUtf8(e.what());
    } catch (...) {
        line.Append(texts.unknownType);
    }
}

[[noreturn]] void OnTerminate() {
    ClaimReport();
    line.Append(texts.start);
    AppendCurrentException();
    ReportAndEnd();
}

}  // namespace

void ReportCrashes(std::string_view program, CrashReportTo where) {
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    texts.where = where;
    texts.start = French(std::string(program) + " : erreur interne (");
    texts.fault = French("exception ");
    texts.faultAddress = French(" à l'adresse ");
    texts.uncaught = French("exception C++ non traitée : ");
    texts.unknownType = French("exception C++ non traitée d'un type inconnu");
    texts.noException = French("appel de std::terminate sans exception en cours");
    texts.end = French(") : le programme s'arrête.");
    texts.caption = Utf8ToWide(ProgramTitle);
    SetUnhandledExceptionFilter(OnUnhandledFault);
    std::set_terminate(OnTerminate);
}
