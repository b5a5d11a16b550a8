// The report of an internal fault in a program that writes to standard error (the batch front
// end): the child program dies in each way a program can, in its main thread or in another.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>

#include "support/cli_run.h"
#include "support/crash_child.h"
#include "support/temp_folder.h"
#include "win/crash_report.h"

TEST(CrashReport, OneLineOnStandardErrorAndExitCodeThree) {
    const std::string uncaught = std::string("exception C++ non traitée : ") + CrashChildFailure;
    const struct {
        const char* how;
        std::string cause;
    } cases[] = {
        {"acces", "exception 0xC0000005 à l'adresse ADRESSE"},
        {"acces-fil", "exception 0xC0000005 à l'adresse ADRESSE"},
        {"pile", "exception 0xC00000FD à l'adresse ADRESSE"},  // the report needs little of the stack
        {"exception", uncaught},
        {"exception-fil", uncaught},
        {"inconnue", "exception C++ non traitée d'un type inconnu"},
        {"terminate", "appel de std::terminate sans exception en cours"},
    };
    const TempFolder scratch;
    for (const auto& [how, cause] : cases) {
        SCOPED_TRACE(how);
        const CliRun run = RunProgram(CrashChildPath(), scratch, {"sortie", how}, "", "", std::nullopt);
        EXPECT_EQ(run.exitCode, CrashExitCode);
        EXPECT_TRUE(std::regex_match(run.err, CrashLinePattern(CrashReportLine(false, cause) + "\n"))) << run.err;
        // French typography, as in the batch front end's other messages.
        EXPECT_TRUE(run.rawErr.starts_with(CrashChildProgram(false) + "\u00A0: erreur interne (")) << run.rawErr;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

// A message of several lines and thousands of characters: the report stays one line, cut at a
// character's end (a cut inside a character would come out as a replacement mark, in UTF-8).
TEST(CrashReport, LongMessageCutToOneLine) {
    const TempFolder scratch;
    const CliRun run = RunProgram(CrashChildPath(), scratch, {"sortie", "exception-longue"}, "", "", std::nullopt);
    EXPECT_EQ(run.exitCode, CrashExitCode);
    // The message's line break as a space, then as many "é" as the line has room for.
    const std::string start = CrashChildProgram(false) + " : erreur interne (exception C++ non traitée : Première ligne suite : ";
    const std::string end = ") : le programme s'arrête.\n";
    std::string_view text = run.err;
    ASSERT_TRUE(text.starts_with(start) && text.ends_with(end)) << run.err;
    text = text.substr(start.size(), text.size() - start.size() - end.size());
    EXPECT_GT(text.size(), 1000u);
    std::string repeated;
    while (repeated.size() < text.size()) repeated += "é";
    EXPECT_EQ(text, repeated);
}
