// varnolet-cli run as a separate program, as a script or a scheduled task would run it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/started_process.h"
#include "support/temp_folder.h"
#include "win/files.h"
#include "win/handles.h"
#include "win/text_encoding.h"

struct CliRun {
    DWORD exitCode = 0;
    std::string out, err;   // err with plain spaces for the non-breaking ones of French typography
    std::string rawErr;     // standard error as written
    bool timedOut = false;  // it did not end within the bound given, and was ended
};

// A message's non-breaking spaces (French typography) as plain spaces, for comparing its words.
inline std::string PlainSpaces(std::string_view text) {
    constexpr std::string_view NonBreakingSpace = "\u00A0";
    std::string plain;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.substr(at).starts_with(NonBreakingSpace)) {
            plain += ' ';
            at += NonBreakingSpace.size() - 1;
        } else {
            plain += text[at];
        }
    }
    return plain;
}

inline std::string ReadAll(const std::string& path) { return ReadFileBytes(path).value_or("<absent>"); }

// The folder of the batch front end that the tests run: a copy of the built program, made once per
// test program in a folder of its own, so that the files it keeps beside itself ("FTP
// Certificats.txt") belong to this test program alone and never to the build.
inline const TempFolder& CliFolder() {
    static const TempFolder folder;
    static const bool copied = [] {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring built = self;
        built = built.substr(0, built.find_last_of(L'\\') + 1) + L"varnolet-cli.exe";
        return CopyFileW(built.c_str(), SystemPath(folder / "varnolet-cli.exe").c_str(), FALSE) != 0;
    }();
    (void)copied;
    return folder;
}

inline std::wstring CliPath() { return Utf8ToWide(CliFolder() / "varnolet-cli.exe"); }

inline HANDLE InheritableFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
}

// One argument as the C runtime reads it back: backslashes before a quote are doubled.
inline std::wstring QuotedCliArgument(const std::string& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : Utf8ToWide(argument)) {
        if (c == L'\\') {
            ++backslashes;
        } else {
            quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
            backslashes = 0;
        }
        if (c != L'\\') quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

// Variables of one run ("NAME=value"), in place of the test program's own of the same names.
using CliVariables = std::vector<std::string>;

// The environment block of a run: the test program's own, less any FTP password, plus the one
// given for this run and its variables. A password is never set on the test program itself, so no
// run sees one that another test left behind.
inline std::wstring CliEnvironment(const std::optional<std::string>& ftpPassword, const CliVariables& variables = {}) {
    static constexpr std::wstring_view PasswordVariable = L"VARNOLET_FTP_MOT_DE_PASSE=";
    std::vector<std::wstring> replaced{std::wstring(PasswordVariable)};
    for (const auto& variable : variables) {
        const std::wstring wide = Utf8ToWide(variable);
        replaced.push_back(wide.substr(0, wide.find(L'=') + 1));
    }
    std::wstring block;
    wchar_t* const strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        const bool kept = std::none_of(replaced.begin(), replaced.end(), [&text](const std::wstring& name) {
            return text.size() >= name.size() && CompareStringOrdinal(text.data(), static_cast<int>(name.size()), name.data(),
                                                                      static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
        });
        if (kept) block.append(text).push_back(L'\0');
    }
    FreeEnvironmentStringsW(strings);
    if (ftpPassword) block.append(PasswordVariable).append(Utf8ToWide(*ftpPassword)).push_back(L'\0');
    for (const auto& variable : variables) block.append(Utf8ToWide(variable)).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// The FTP password that one run finds in VARNOLET_FTP_MOT_DE_PASSE.
struct CliPassword {
    std::string text;
};

// A program started as the batch front end is (below), not yet waited for: a test may act on it
// while it runs. standardOutput: the file that receives standard output instead of a fresh one of
// scratch (then left unread). ftpPassword: none, the run finds no password in its environment.
class StartedCli {
public:
    StartedCli(const std::wstring& program, const TempFolder& scratch, const std::vector<std::string>& arguments,
               const std::string& workingFolder, const std::string& standardOutput,
               const std::optional<std::string>& ftpPassword, const CliVariables& variables = {})
        : StartedCli(CommandLineOf(program, arguments), scratch, workingFolder, standardOutput, ftpPassword, variables) {}

    // commandLine: the program and its arguments as the system hands them over.
    StartedCli(std::wstring commandLine, const TempFolder& scratch, const std::string& workingFolder,
               const std::string& standardOutput, const std::optional<std::string>& ftpPassword,
               const CliVariables& variables = {})
        : readOut_(standardOutput.empty()) {
        // Fresh files for each run: the system may close a finished program's handles a little later.
        static int runs = 0;
        ++runs;
        outPath_ = standardOutput.empty() ? scratch / ("stdout" + std::to_string(runs)) : standardOutput;
        errPath_ = scratch / ("stderr" + std::to_string(runs));
        UniqueHandle out(InheritableFile(outPath_)), err(InheritableFile(errPath_));
        // Nothing to read, as for a scheduled task: no console to ask a password on.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        UniqueHandle in(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in.Get();
        startup.hStdOutput = out.Get();
        startup.hStdError = err.Get();
        PROCESS_INFORMATION process{};
        const std::wstring folder = Utf8ToWide(workingFolder);
        std::wstring environment = CliEnvironment(ftpPassword, variables);
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                           environment.data(), folder.empty() ? nullptr : folder.c_str(), &startup, &process))
            child_ = StartedProcess(process);
        // The child has its copies; ours go (with in, out and err) before the files are read.
    }

    bool Started() const { return child_.Handle() != INVALID_HANDLE_VALUE && child_.Handle() != nullptr; }
    HANDLE Handle() const { return child_.Handle(); }
    DWORD Id() const { return child_.Id(); }

    // Waits for the end of the run, waitMs at most: one still running then is ended (timedOut), so
    // that a hung run fails its test instead of stopping the test program.
    CliRun Finish(DWORD waitMs = INFINITE) {
        CliRun run;
        if (!Started()) {
            run.exitCode = 999;
            return run;
        }
        if (WaitForSingleObject(child_.Handle(), waitMs) == WAIT_TIMEOUT) {
            run.timedOut = true;
            TerminateProcess(child_.Handle(), 1);
            WaitForSingleObject(child_.Handle(), INFINITE);
        }
        GetExitCodeProcess(child_.Handle(), &run.exitCode);
        child_ = StartedProcess();
        run.out = readOut_ ? ReadAll(outPath_) : std::string();
        run.rawErr = TextFromFileBytes(ReadAll(errPath_));
        run.err = PlainSpaces(run.rawErr);
        return run;
    }

private:
    StartedProcess child_;
    static std::wstring CommandLineOf(const std::wstring& program, const std::vector<std::string>& arguments) {
        std::wstring commandLine = L"\"" + program + L"\"";
        for (const auto& argument : arguments) commandLine += L" " + QuotedCliArgument(argument);
        return commandLine;
    }

    std::string outPath_, errPath_;
    bool readOut_;
};

// A command line run to its end, as the batch front end is (StartedCli, waited for).
inline CliRun RunCommandLine(std::wstring commandLine, const TempFolder& scratch, const std::string& workingFolder,
                             const std::string& standardOutput, const std::optional<std::string>& ftpPassword,
                             DWORD waitMs = INFINITE) {
    return StartedCli(std::move(commandLine), scratch, workingFolder, standardOutput, ftpPassword).Finish(waitMs);
}

// A program run as the batch front end is, to its end (StartedCli, waited for).
inline CliRun RunProgram(const std::wstring& program, const TempFolder& scratch, const std::vector<std::string>& arguments,
                         const std::string& workingFolder, const std::string& standardOutput,
                         const std::optional<std::string>& ftpPassword, DWORD waitMs = INFINITE,
                         const CliVariables& variables = {}) {
    return StartedCli(program, scratch, arguments, workingFolder, standardOutput, ftpPassword, variables).Finish(waitMs);
}

inline CliRun RunCli(const TempFolder& scratch, const std::vector<std::string>& arguments, const std::string& workingFolder = "",
                     const std::string& standardOutput = "") {
    // Named: with a temporary here GCC 12 warns of an uninitialised optional.
    const std::wstring program = CliPath();
    return RunProgram(program, scratch, arguments, workingFolder, standardOutput, std::nullopt);
}

inline CliRun RunCli(const TempFolder& scratch, const std::vector<std::string>& arguments, const CliPassword& password) {
    return RunProgram(CliPath(), scratch, arguments, "", "", password.text);
}

// The batch front end with everything said, its time bounded.
inline CliRun RunCli(const TempFolder& scratch, const std::vector<std::string>& arguments, const std::string& workingFolder,
                     const std::string& standardOutput, const std::optional<std::string>& ftpPassword, DWORD waitMs,
                     const CliVariables& variables = {}) {
    return RunProgram(CliPath(), scratch, arguments, workingFolder, standardOutput, ftpPassword, waitMs, variables);
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
