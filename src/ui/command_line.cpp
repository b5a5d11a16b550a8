/*
 * Splits a command line into arguments in one forward pass: an index starts just past the
 * program's name and only moves right, while a quote toggle decides whether a blank ends the
 * current argument.
 */
#include "ui/command_line.h"

#include <algorithm>

#include "text/strings.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where the program's name, first on the command line, ends.
std::size_t ProgramNameEnd(const std::string& commandLine) {
    if (commandLine.starts_with('"')) {
        const std::size_t closingQuote = commandLine.find('"', 1);
        return closingQuote == std::string::npos ? commandLine.size() : closingQuote + 1;
    }
    // With no blank, find_first_of returns npos; the minimum turns it into the line's length, so
    // the caller finds no arguments.
    return std::min(commandLine.find_first_of(" \t"), commandLine.size());
}

}  // namespace

std::vector<std::string> ProgramArguments(const std::string& commandLine) {
    std::vector<std::string> arguments;
    std::size_t at = ProgramNameEnd(commandLine);
    for (;;) {
        while (at < commandLine.size() && IsBlank(commandLine[at])) ++at;
        if (at == commandLine.size()) return arguments;
        std::string argument;
        bool quoted = false;
        // Quotes may open and close mid-argument: a"b c"d gives the single argument ab cd.
        for (; at < commandLine.size() && (quoted || !IsBlank(commandLine[at])); ++at) {
            if (commandLine[at] == '"')
                quoted = !quoted;
            else
                argument += commandLine[at];
        }
        arguments.push_back(std::move(argument));
    }
}

bool NamesReport(const std::string& argument) { return EndsWithIgnoringAsciiCase(argument, ".rap"); }
