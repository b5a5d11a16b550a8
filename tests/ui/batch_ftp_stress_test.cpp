// varnolet-cli listing FTP folders on several connections, run again and again while threads of
// this test keep every core busy. On a busy machine the connections of a short walk may still be
// opening or closing when the walk is over; a thread left running at the program's exit shows
// here as a fault's exit code (0xC0000005, or 3 for std::terminate) where the run should end with
// 0, or as output that differs from one run to the next. Such a fault came in about one run in a
// hundred on 16 connections and more rarely on 8 (under Wine, two busy cores): hence 150 runs of
// each listing on 16 connections, 50 of the others, some 7 minutes in all.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "support/cli_run.h"
#include "support/ftp_server.h"
#include "support/temp_folder.h"
#include "text/strings.h"
#include "win/text_encoding.h"

namespace {

constexpr DWORD LongestRunMs = 120000;   // far beyond a run's few seconds: only a hung run reaches it

// Threads that spin until this object goes, one per core (two at least), so that the runs share a
// loaded machine with them; joined by their destructors.
class BusyCores {
public:
    BusyCores() {
        const unsigned count = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([](std::stop_token stop) {
                while (!stop.stop_requested()) {
                }
            });
    }

private:
    std::vector<std::jthread> threads_;
};

// One kind of run; every run of it lists what the first did, and ends with 0 (the report and the
// folder compared agree).
struct RunKind {
    std::string what;
    std::vector<std::string> arguments;
    int runs;
    std::size_t lines;   // of the output, to know that the runs compare what they should (0: not checked)
    // For a comparison, the folder's label in its headings, after which each walk's moment stands
    // ("localhost\trois - 18 décembre 2026 4h 21mn 37s"): the one part that differs between runs.
    std::string momentsAfter;
};

struct RunResults {
    std::optional<std::string> firstOut, firstErr;   // of the first run that ended with 0
    std::vector<std::string> failures;
};

// By name, as users give it: each connection looks it up.
constexpr const char* Host = "localhost";

std::string Url(const TestFtpServer& server, const std::string& folder) {
    return "ftp://" + std::string(TestFtpUser) + "@" + Host + ":" + std::to_string(server.port()) + "/" + folder;
}

std::string ExitCodeText(DWORD code) {
    char text[32];
    std::snprintf(text, sizeof text, "%lu (0x%08lX)", static_cast<unsigned long>(code), static_cast<unsigned long>(code));
    return text;
}

// The output's bytes, the rest of each line after `label` (ASCII) left out.
std::string WithoutMoments(std::string text, const std::string& label) {
    if (label.empty()) return text;
    for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at)) {
        at += label.size();
        text.erase(at, text.find('\n', at) - at);
    }
    return text;
}

// Runs it once more; what went wrong, if anything, is kept with the run's number.
void RunOnce(const TempFolder& scratch, const RunKind& kind, RunResults& results, int number) {
    CliRun run = RunCli(scratch, kind.arguments, "", "", TestFtpPassword, LongestRunMs);
    run.out = WithoutMoments(run.out, kind.momentsAfter);
    std::string fault;
    if (run.timedOut)
        fault = "did not end within " + std::to_string(LongestRunMs / 1000) + " s";
    else if (run.exitCode != 0)
        fault = "exit code " + ExitCodeText(run.exitCode) + ", " + std::to_string(run.out.size()) + " bytes on standard output";
    else if (!results.firstOut) {
        results.firstOut = run.out;
        results.firstErr = run.err;
    } else if (run.out != *results.firstOut)
        fault = "output differs from the first complete run's:\n" + TextFromFileBytes(run.out) + "\ninstead of\n" +
                TextFromFileBytes(*results.firstOut);
    else if (run.err != *results.firstErr)
        fault = "standard error differs from the first complete run's";
    if (!fault.empty())
        results.failures.push_back("run " + std::to_string(number) + " of " + std::to_string(kind.runs) + ", " + kind.what +
                                   ": " + fault + "\nstandard error:\n" + run.err);
}

TEST(BatchFtpStress, EveryRunOnBusyCoresEndsWithItsExitCodeAndTheSameBytes) {
    TempFolder files, scratch;
    files.Write("un\\a.txt", "a");
    files.Write("un\\b.txt", "bb");
    files.Write("trois\\racine.txt", "r");
    files.Write("trois\\sous\\c.txt", "ccc");
    files.Write("trois\\sous\\d.txt", "");
    files.Write("trois\\autre\\e.txt", "e");
    TestFtpServer server([&] {
        TestFtpServerSetup setup = PyftpdlibServer(files.path());
        setup.arguments.insert(setup.arguments.end(), {"--lifetime", "1800"});   // the runs take minutes
        return setup;
    }());

    // The reference of the comparisons, made once on a quiet machine.
    const std::string report = scratch / "trois.rap";
    const CliRun made = RunCli(scratch, {"--rapport", Url(server, "trois"), "--sans-tls", "--sortie", report}, "", "",
                               TestFtpPassword, LongestRunMs);
    ASSERT_EQ(made.exitCode, 0u) << made.err;

    const auto listing = [&](const std::string& tree, const std::string& folder, const std::string& connections, std::size_t lines) {
        return RunKind{"--liste " + tree + " sur " + connections + " connexions",
                       {"--liste", Url(server, folder), "--connexions", connections, "--dates", "--sans-tls"},
                       connections == "16" ? 150 : 50,
                       lines,
                       ""};
    };
    const std::vector<RunKind> kinds = {
        listing("d'un dossier de 2 fichiers", "un", "8", 2),
        listing("d'un dossier de 2 fichiers", "un", "16", 2),
        listing("de trois dossiers", "trois", "8", 4),
        listing("de trois dossiers", "trois", "16", 4),
        {"--comparer d'un rapport et du dossier FTP (8 connexions par défaut)",
         {"--comparer", report, Url(server, "trois"), "--sans-tls"},
         50,
         0,
         Host + std::string("\\trois - ")},
    };

    int most = 0;
    for (const RunKind& kind : kinds) most = std::max(most, kind.runs);
    std::vector<RunResults> results(kinds.size());
    const auto start = std::chrono::steady_clock::now();
    {
        const BusyCores busy;
        // The kinds in turn, so that each meets the same load and the same server.
        for (int number = 1; number <= most; ++number)
            for (std::size_t k = 0; k < kinds.size(); ++k)
                if (number <= kinds[k].runs) RunOnce(scratch, kinds[k], results[k], number);
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("The runs took %lld s\n", static_cast<long long>(seconds));

    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const RunKind& kind = kinds[k];
        const RunResults& result = results[k];
        std::printf("%s: %zu of %d runs failed\n", kind.what.c_str(), result.failures.size(), kind.runs);
        for (const std::string& failure : result.failures) ADD_FAILURE() << failure;
        ASSERT_TRUE(result.firstOut) << kind.what << ": no run ended with 0";
        if (kind.lines) {
            EXPECT_EQ(SplitTextLines(TextFromFileBytes(*result.firstOut)).size(), kind.lines) << kind.what;
        }
    }
    // The report and the folder agree, and the comparison says so.
    EXPECT_TRUE(Contains(*results.back().firstErr, "0 fichiers présents seulement dans le rapport 1, 0 seulement dans le rapport 2, 0 modifiés"))
        << *results.back().firstErr;
}

}  // namespace
