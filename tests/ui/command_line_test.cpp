#include "ui/command_line.h"

#include <gtest/gtest.h>

TEST(CommandLine, ArgumentsAfterTheProgramName) {
    struct Case {
        const char* commandLine;
        std::vector<std::string> arguments;
    } cases[] = {
        // A quoted folder ending with "\" keeps it: the backslash does not escape the quote.
        {R"(varnolet.exe "C:\Data\mon dossier\")", {R"(C:\Data\mon dossier\)"}},
        {R"(varnolet.exe "C:\Data\mon dossier\" C:\suite)", {R"(C:\Data\mon dossier\)", R"(C:\suite)"}},
        {R"(varnolet.exe C:\a\"b c")", {R"(C:\a\b c)"}},
        {R"(varnolet.exe "C:\a\\")", {R"(C:\a\\)"}},
        {R"(varnolet.exe C:\Data\Photos)", {R"(C:\Data\Photos)"}},
        {R"(varnolet.exe "C:\Mes documents\rapport de lundi.rap")", {R"(C:\Mes documents\rapport de lundi.rap)"}},
        // Quotes anywhere in a word open and close quoted parts.
        {R"(varnolet.exe C:\a" b"\c)", {R"(C:\a b\c)"}},
        {R"(varnolet.exe a""b)", {"ab"}},
        {"varnolet.exe \"\t\"", {"\t"}},
        // Runs of spaces and tabs separate arguments; those before the first and after the last count for nothing.
        {"varnolet.exe\tC:\\x\t \t\"y z\"", {"C:\\x", "y z"}},
        {R"(varnolet.exe    C:\x   )", {R"(C:\x)"}},
        {R"(varnolet.exe C:\a\ C:\b "C:\c d\")", {R"(C:\a\)", R"(C:\b)", R"(C:\c d\)"}},
        // An empty argument is kept for the caller to see.
        {R"(varnolet.exe "")", {""}},
        {R"(varnolet.exe """")", {""}},
        {R"(varnolet.exe "" C:\x)", {"", R"(C:\x)"}},
        // A quote never closed runs to the end of the line, spaces included.
        {R"(varnolet.exe "C:\Data\mon dossier\ suite  )", {R"(C:\Data\mon dossier\ suite  )"}},
        {R"(varnolet.exe C:\x ")", {R"(C:\x)", ""}},
        // The program's name: quoted up to the next quote, spaces included, else up to a space or tab.
        {R"("C:\Program Files\Varnolet\varnolet.exe" C:\x)", {R"(C:\x)"}},
        {R"("C:\Program Files\varnolet.exe"C:\x)", {R"(C:\x)"}},
        {R"("C:\Program Files\varnolet.exe C:\x)", {}},
        {"C:\\Varnolet\\varnolet.exe\tC:\\x", {"C:\\x"}},
        {R"(C:\Varnolet\var"no let.exe C:\x)", {"let.exe", R"(C:\x)"}},
        {"varnolet.exe", {}},
        {"varnolet.exe   ", {}},
        {"", {}},
        // UTF-8 names pass byte for byte.
        {R"("C:\Logiciels été\varnolet.exe" "C:\Données\Été 2019\" Ωmega.rap)",
         {R"(C:\Données\Été 2019\)", "Ωmega.rap"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ProgramArguments(c.commandLine), c.arguments) << c.commandLine;
}

TEST(CommandLine, ReportsAreRecognisedByTheirExtension) {
    const std::pair<const char*, bool> cases[] = {
        {"C:\\x\\Mon rapport.rap", true}, {"C:\\x\\A.RAP", true}, {"r.Rap", true}, {"C:\\dossier.rap\\x", false},
        {"C:\\Data", false},           {"C:rap", false},        {"x.rap.txt", false}, {"D:.rap", true},
    };
    for (const auto& [argument, isReport] : cases) EXPECT_EQ(NamesReport(argument), isReport) << argument;
}
