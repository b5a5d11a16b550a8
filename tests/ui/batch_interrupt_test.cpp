// varnolet-cli stopped before its end (Ctrl+C, the console's other events, a process ended by
// force), and the files that are its own: never listed, never left behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/temp_folder.h"
#include "text/strings.h"
#include "win/files.h"
#include "win/handles.h"
#include "win/system_paths.h"
#include "win/text_encoding.h"

namespace {

constexpr DWORD RunBoundMs = 120000;

// The names in a folder, "." and ".." aside, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const UniqueFindHandle find(FindFirstFileW(SystemPath(folder + "\\*").c_str(), &found));
    if (!find.Valid()) return names;
    do {
        const std::string name = WideToUtf8(found.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(find.Get(), &found));
    std::sort(names.begin(), names.end());
    return names;
}

// Waits until the folder holds a file (the run's temporary file once it has begun), 60 s at most.
bool SomethingAppearsIn(const std::string& folder) {
    for (int waited = 0; waited < 60000; waited += 20) {
        if (!NamesIn(folder).empty()) return true;
        Sleep(20);
    }
    return false;
}

// A file whose digest takes seconds, made at once: its bytes are a hole of the file system.
void MakeLargeFile(const std::string& path) {
    const UniqueHandle file(CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    LARGE_INTEGER size{};
    size.QuadPart = 4ll << 30;
    ASSERT_TRUE(SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get()));
}

// A word that no other program's command line holds.
std::string UniqueWord() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return "interruption" + std::to_string(GetCurrentProcessId()) + "x" + std::to_string(now.QuadPart);
}

// Ctrl+C as Wine gets it from a terminal: SIGINT to the Linux process of the run, found by a word
// of its command line (Wine shows a program's command line as its Linux one).
bool SendSigint(const std::string& word) {
    std::wstring command = L"/bin/sh -c \"for p in /proc/[0-9]*; do [ ${p#/proc/} = $$ ] && continue; "
                           L"grep -qF varnolet-cli $p/cmdline 2>/dev/null && grep -qF " +
                           Utf8ToWide(word) + L" $p/cmdline && kill -INT ${p#/proc/}; done\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return false;
    // A Linux program started by Wine has no handle to wait on: the run's end tells the rest.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// A console event as the system sends it: a thread started in the process at CtrlRoutine, which
// calls the handlers (what conhost does on Windows; Wine's own console turns only Ctrl+C into a
// signal).
bool SendConsoleEvent(HANDLE process, DWORD event) {
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    if (!routine) return false;
    const UniqueHandle thread(CreateRemoteThread(process, nullptr, 0, routine,
                                                 reinterpret_cast<void*>(static_cast<ULONG_PTR>(event)), 0, nullptr));
    return thread.Valid();
}

struct Interruption {
    const char* what;
    std::function<bool(const StartedCli& run, const std::string& word)> send;
};

struct ConsoleEvent : Interruption {
    explicit ConsoleEvent(const char* name, DWORD event)
        : Interruption{name, [event](const StartedCli& run, const std::string&) { return SendConsoleEvent(run.Handle(), event); }} {}
};

const Interruption Interruptions[] = {
    {"SIGINT", [](const StartedCli&, const std::string& word) { return SendSigint(word); }},
    ConsoleEvent("CTRL_C_EVENT", CTRL_C_EVENT),
    ConsoleEvent("CTRL_BREAK_EVENT", CTRL_BREAK_EVENT),
    ConsoleEvent("CTRL_CLOSE_EVENT", CTRL_CLOSE_EVENT),
    ConsoleEvent("CTRL_LOGOFF_EVENT", CTRL_LOGOFF_EVENT),
    ConsoleEvent("CTRL_SHUTDOWN_EVENT", CTRL_SHUTDOWN_EVENT),
};

struct CliEnd : ::testing::Test {
    TempFolder scratch, tree;
};

}  // namespace

// Interrupted is never success: whatever stops the run, it ends with exit code 2 and a message,
// the --sortie file as it was, standard output empty, and no temporary file anywhere.
TEST_F(CliEnd, AnInterruptedRunFailsAndLeavesNothing) {
    MakeLargeFile(tree / "grand.bin");
    tree.Write("petit.txt", "abc");
    for (const Interruption& interruption : Interruptions) {
        for (const bool toFile : {true, false}) {
            SCOPED_TRACE(std::string(interruption.what) + (toFile ? " --sortie" : " standard output"));
            const std::string word = UniqueWord();
            const TempFolder output, temporary;
            const std::string file = output / (word + ".csv");
            WriteFileReplacing(file, "l'inventaire d'hier\r\n");
            // The word in the command line finds the run's Linux process.
            std::vector<std::string> arguments{"--inventaire", tree.path(), "--md5", "--exclure", word};
            if (toFile) arguments.insert(arguments.end(), {"--sortie", file});
            StartedCli run(CliPath(), scratch, arguments, "", "", std::nullopt,
                           {"TMP=" + temporary.path(), "TEMP=" + temporary.path()});
            ASSERT_TRUE(run.Started());
            // Its temporary file tells that the run has begun: its handler is in place.
            if (toFile) {
                for (int waited = 0; waited < 60000 && NamesIn(output.path()).size() < 2; waited += 20) Sleep(20);
            } else {
                EXPECT_TRUE(SomethingAppearsIn(temporary.path()));
            }
            EXPECT_TRUE(interruption.send(run, word));
            const CliRun ended = run.Finish(RunBoundMs);
            EXPECT_FALSE(ended.timedOut);
            EXPECT_EQ(ended.exitCode, 2u) << ended.err;
            EXPECT_TRUE(Contains(ended.err, "Interrompu : rien n'a été écrit.")) << ended.err;
            EXPECT_EQ(ended.out, "");
            EXPECT_EQ(ReadAll(file), "l'inventaire d'hier\r\n");
            EXPECT_EQ(NamesIn(output.path()), std::vector<std::string>{word + ".csv"});
            EXPECT_EQ(NamesIn(temporary.path()), std::vector<std::string>{});
        }
    }
}

// A process ended by force cannot clean up: its spool goes with its handles, and the temporary
// file beside a --sortie file, of the same name on every run, is taken over by the next run.
TEST_F(CliEnd, WhatAKilledRunLeavesTheNextRunTakesOver) {
    MakeLargeFile(tree / "grand.bin");
    const TempFolder output, temporary;
    const std::string file = output / "inventaire.csv";
    for (const bool toFile : {true, false}) {
        std::vector<std::string> arguments{"--inventaire", tree.path(), "--md5"};
        if (toFile) arguments.insert(arguments.end(), {"--sortie", file});
        StartedCli run(CliPath(), scratch, arguments, "", "", std::nullopt,
                       {"TMP=" + temporary.path(), "TEMP=" + temporary.path()});
        ASSERT_TRUE(run.Started());
        EXPECT_TRUE(SomethingAppearsIn(toFile ? output.path() : temporary.path()));
        TerminateProcess(run.Handle(), 9);
        EXPECT_EQ(run.Finish(RunBoundMs).exitCode, 9u);
    }
    EXPECT_EQ(NamesIn(temporary.path()), std::vector<std::string>{});
    EXPECT_EQ(NamesIn(output.path()), std::vector<std::string>{"inventaire.csv.varnolet.tmp"});

    DeleteFileW(SystemPath(tree / "grand.bin").c_str());
    tree.Write("petit.txt", "abc");
    const CliRun next = RunCli(scratch, {"--inventaire", tree.path(), "--sortie", file});
    EXPECT_EQ(next.exitCode, 0u) << next.err;
    EXPECT_EQ(NamesIn(output.path()), std::vector<std::string>{"inventaire.csv"});
    EXPECT_TRUE(Contains(ReadAll(file), "petit.txt;3;"));
}

// The program's files are not the tree's: its output, the inventory it resumes from or compares,
// and its temporary files are left out of the walk wherever they lie, as files (a file of the same
// name elsewhere is listed).
TEST_F(CliEnd, TheRunsOwnFilesInTheTreeAreNotListed) {
    tree.Write("a.txt", "abc");
    tree.Write("sous\\inventaire.csv", "un fichier de l'arbre");
    tree.Write("inventaire.csv", "l'inventaire d'hier, remplacé");
    const std::string output = tree / "inventaire.csv";
    const auto paths = [](const std::string& inventory) {
        StringList listed;
        for (const auto& line : SplitAllTextLines(TextFromFileBytes(inventory)))
            if (!line.empty() && !line.starts_with("#") && !line.starts_with("chemin;"))
                listed.push_back(line.substr(0, line.find(';')));
        std::sort(listed.begin(), listed.end());
        return listed;
    };
    const StringList treeFiles{"a.txt", "sous\\inventaire.csv"};

    const CliRun first = RunCli(scratch, {"--inventaire", tree.path(), "--md5", "--sortie", output});
    EXPECT_EQ(first.exitCode, 0u) << first.err;
    EXPECT_EQ(paths(ReadAll(output)), treeFiles);

    // The inventory compared with the folder that holds it: nothing changed.
    const CliRun audit = RunCli(scratch, {"--comparer", output, tree.path()});
    EXPECT_EQ(audit.exitCode, 0u) << audit.out << audit.err;

    // Named in another spelling, resumed from, written beside it.
    const CliRun resumed = RunCli(scratch, {"--inventaire", tree.path(), "--md5", "--reprendre", tree / "SOUS\\..\\INVENTAIRE.CSV",
                                            "--sortie", tree / "nuit.csv"});
    EXPECT_EQ(resumed.exitCode, 0u) << resumed.err;
    EXPECT_EQ(paths(ReadAll(tree / "nuit.csv")), treeFiles);

    // Standard output spooled in the tree itself (its %TEMP%), the spool written again in UTF-8
    // at a name outside the code page.
    tree.Write("Ελλάδα.txt", "");
    const std::string temporary = tree.MakeFolder("temp");
    const CliRun toStdout = RunCli(scratch, {"--liste", tree.path(), "--chemin", "relatif"}, "", "", std::nullopt, RunBoundMs,
                                   {"TMP=" + temporary, "TEMP=" + temporary});
    EXPECT_EQ(toStdout.exitCode, 0u) << toStdout.err;
    StringList listed = SplitAllTextLines(TextFromFileBytes(toStdout.out));
    listed.erase(std::remove(listed.begin(), listed.end(), ""), listed.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (StringList{"a.txt", "inventaire.csv", "nuit.csv", "sous\\inventaire.csv", "Ελλάδα.txt"}));
    EXPECT_EQ(NamesIn(temporary), std::vector<std::string>{});
    EXPECT_EQ(NamesIn(tree.path()), (std::vector<std::string>{"a.txt", "inventaire.csv", "nuit.csv", "sous", "temp", "Ελλάδα.txt"}));
}

// A %TEMP% longer than MAX_PATH is where standard output is spooled, never the current folder: a
// folder that is not there is named in the message.
TEST_F(CliEnd, StandardOutputIsSpooledInALongTemporaryFolder) {
    tree.Write("a.txt", "abc");
    const TempFolder current;
    std::string folder = scratch / "temporaire";
    while (folder.size() < 323) folder += "\\sous-dossier-temporaire";
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "existing" : "missing");
        if (exists) {
            for (std::size_t cut = folder.find('\\', scratch.path().size() + 1); cut != std::string::npos; cut = folder.find('\\', cut + 1))
                CreateDirectoryW(SystemPath(folder.substr(0, cut)).c_str(), nullptr);
            ASSERT_TRUE(CreateDirectoryW(SystemPath(folder).c_str(), nullptr));
        }
        const std::string used = exists ? folder : folder + "\\absent";
        const CliRun run = RunCli(scratch, {"--liste", tree.path(), "--chemin", "nom"}, current.path(), "", std::nullopt, RunBoundMs,
                                  {"TMP=" + used, "TEMP=" + used});
        if (exists) {
            EXPECT_EQ(run.exitCode, 0u) << run.err;
            EXPECT_EQ(run.out, "a.txt\r\n");
            EXPECT_EQ(NamesIn(folder), std::vector<std::string>{});
        } else {
            EXPECT_EQ(run.exitCode, 2u);
            EXPECT_TRUE(Contains(run.err, "« " + used + "\\varnolet-cli-sortie-")) << run.err;
        }
        EXPECT_EQ(NamesIn(current.path()), std::vector<std::string>{});
    }
}
