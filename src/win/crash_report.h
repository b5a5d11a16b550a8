// What the program does when it dies anyway, in any of its threads: a fault (an access violation,
// an illegal instruction...), a C++ exception that nothing caught, or std::terminate. One line names
// the program, its version and the fault, on standard error or in a message box; then the process
// ends with CrashExitCode, without the system's error dialog or a debugger.
#pragma once

#include <string_view>

// ErrorBox: a message box with the error icon, for the window program.
enum class CrashReportTo { StandardError, ErrorBox };

inline constexpr unsigned CrashExitCode = 3;

// Installs the report for the whole process; call it first in main. program: the words that start
// the line ("Varnolet-cli 2.4"). The line's texts are made here, so that the report itself needs
// no memory: a fault may leave the heap broken.
void ReportCrashes(std::string_view program, CrashReportTo where);
