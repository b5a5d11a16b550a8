// The program's command line: its arguments, and the one optional argument, a folder to list or a
// report to show.
#pragma once

#include <string>
#include <vector>

// The arguments after the program's name on a whole process command line (UTF-8, program name
// first), split the way the program's users have always typed them:
//  - the program's name runs up to the next '"' when the line starts with one, else up to the
//    first space or tab;
//  - runs of spaces and tabs outside double quotes separate the arguments;
//  - a double quote opens or closes a quoted part and is dropped; one never closed runs to the end;
//  - a backslash is an ordinary character, also before a quote: "C:\Data\mon dossier\" is the
//    folder C:\Data\mon dossier\ (the usual Windows rule would read C:\Data\mon dossier");
//  - "" alone is one empty argument, kept so that the caller sees it.
std::vector<std::string> ProgramArguments(const std::string& commandLine);

// True when the argument's extension (from its last "." after the last "\" and ":") is ".rap",
// in any case.
bool NamesReport(const std::string& argument);
