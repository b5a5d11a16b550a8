// The program that tests/win/crash_child.cpp builds, which dies on purpose, and the lines that its
// report of an internal fault should show.
#pragma once

#include <windows.h>

#include <cstring>
#include <regex>
#include <string>

#include "text/box_texts.h"

// The message of the std::runtime_error that the child lets escape.
inline constexpr char CrashChildFailure[] = "Échec « voulu » du test";
// The start of a message too long for one line's report, followed by "é" many times.
inline constexpr char CrashChildLongFailure[] = "Première ligne\nsuite : ";

// The words that start the report, as the main of the window program (box) or of the batch front
// end gives them.
inline std::string CrashChildProgram(bool box) {
    return box ? std::string(ProgramTitle) + " " + ProgramVersion : std::string("Varnolet-cli ") + ProgramVersion;
}

// The report's line around its cause, with plain spaces for those of French typography.
inline std::string CrashReportLine(bool box, const std::string& cause) {
    return CrashChildProgram(box) + " : erreur interne (" + cause + ") : le programme s'arrête.";
}

// A line as a regular expression in which "ADRESSE" stands for any 64-bit address.
inline std::regex CrashLinePattern(const std::string& line) {
    constexpr std::string_view Address = "ADRESSE";
    std::string pattern;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (std::string_view(line).substr(at).starts_with(Address)) {
            pattern += "0x[0-9A-F]{16}";
            at += Address.size() - 1;
            continue;
        }
        if (std::strchr(R"(\^$.|?*+()[]{})", line[at]) != nullptr) pattern += '\\';
        pattern += line[at];
    }
    return std::regex(pattern);
}

// The child, built beside the test program.
inline std::wstring CrashChildPath() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring path = self;
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"crash_child.exe";
}
