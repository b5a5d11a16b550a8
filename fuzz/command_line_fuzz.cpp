// Fuzz target of the program's command-line splitting. One input is a whole command line. No
// argument may keep a quote; without quotes and tabs the arguments are the space-separated words
// after the program's name; the arguments quoted again after a program name, quoted or not, split
// back into themselves.
//
// Built for libFuzzer (VARNOLET_LIBFUZZER) it is that entry point alone; built with g++ it has the
// driver of fuzz_driver.h.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "ui/command_line.h"

namespace {

void Require(bool condition, const char* what, std::string_view text) {
    fuzz::Require(condition, "fuzz-command-line", what, text);
}

// The words of a text between runs of spaces.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = text.find_first_not_of(' ');
    while (start != std::string_view::npos) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        words.emplace_back(text.substr(start, end - start));
        start = text.find_first_not_of(' ', end);
    }
    return words;
}

// A command line of this program name and these arguments, each in quotes.
std::string QuotedLine(const std::string& programName, const std::vector<std::string>& arguments) {
    std::string line = programName;
    for (const auto& argument : arguments) line += " \"" + argument + "\"";
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> arguments = ProgramArguments(line);
    std::size_t bytes = 0;
    for (const auto& argument : arguments) {
        Require(argument.find('"') == std::string::npos, "a quote kept in an argument", line);
        bytes += argument.size();
    }
    Require(bytes <= line.size(), "arguments longer than the line", line);
    if (line.find_first_of("\"\t") == std::string::npos)
        Require(arguments == Words(std::string_view(line).substr(std::min(line.find(' '), line.size()))),
                "a line without quotes or tabs split otherwise than at its spaces", line);
    for (const char* programName : {"varnolet.exe", "\"C:\\Program Files\\Varnolet\\varnolet.exe\""})
        Require(ProgramArguments(QuotedLine(programName, arguments)) == arguments,
                "the arguments quoted again split otherwise", line);
    return 0;
}

#ifndef VARNOLET_LIBFUZZER

#include "fuzz_driver.h"

int main(int argc, char** argv) {
    const fuzz::Target target{
        "fuzz-command-line",
        "FuzzCommandLine",
        {
            R"("C:\Program Files\Varnolet\varnolet.exe" "C:\Data\mon dossier\")",
            R"(varnolet.exe C:\Data\Photos)",
            R"(C:\Outils\varnolet.exe "D:\Rapports\rapport de lundi.rap")",
            R"(varnolet.exe C:\a" b"\c)",
            "\"varnolet.exe\"\t\"C:\\Données\\Été 2019\\\"  suite\t",
            R"(varnolet.exe "")",
            R"(varnolet.exe "C:\jamais fermé\ )",
            R"("C:\Program Files\varnolet.exe"C:\x "" \\serveur\partage\ "a\"b")",
            "varnolet",
        },
        {"\"", "\\", " ", "\t", "\"\"", "\\\"", "\\\\\"", "\"\\", "\" \"", "\xC3\xA9", "\xCE\xA9", ".rap", "C:\\"},
        20000,
    };
    return fuzz::RunDriver(argc, argv, target);
}

#endif
