// The nightly script of the README (audit.cmd), taken from README.md itself and run with cmd /c as
// the Task Scheduler runs it: night after night while another program holds files and folders,
// and with every exit code that the batch front end may end with.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "inventory/inventory_file.h"
#include "support/cli_run.h"
#include "support/file_holding.h"
#include "support/temp_folder.h"
#include "text/strings.h"
#include "win/files.h"
#include "win/handles.h"
#include "win/system_paths.h"

namespace {

constexpr std::int64_t Jan1st2010 = 1262304000;   // 2010-01-01T00:00:00Z

void WriteDated(const TempFolder& folder, const std::string& relative, const std::string& bytes, std::int64_t modified) {
    SetModified(folder.Write(relative, bytes), modified);
}

// The script of the README's nightly audit, its archive and audit folders replaced by those given,
// with the line ends of a batch file; empty when README.md holds no such script.
std::string ReadmeScript(const std::string& archive, const std::string& audit) {
    const std::string readme = ReadAll(AbsoluteFolderPath(VARNOLET_SOURCE_DIR) + "\\README.md");
    const std::string start = "```\n@echo off\n";
    const std::size_t begin = readme.find(start);
    if (begin == std::string::npos) return {};
    const std::size_t end = readme.find("\n```", begin + start.size());
    std::string script = readme.substr(begin + 4, end - begin - 4 + 1);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"D:\\Archives", archive}, {"D:\\Audit", audit}})
        for (std::size_t at = script.find(from); at != std::string::npos; at = script.find(from, at + to.size()))
            script.replace(at, from.size(), to);
    std::string withCrLf;
    for (const char c : script) withCrLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return withCrLf;
}

// cmd /c SCRIPT in programFolder, where cmd finds "varnolet-cli.exe" first.
CliRun RunScript(const TempFolder& scratch, const std::string& script, const std::string& programFolder) {
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring commandLine = L"\"" + std::wstring(system) + L"\\cmd.exe\" /c \"" + Utf8ToWide(script) + L"\"";
    return RunCommandLine(commandLine, scratch, programFolder, "", std::nullopt, 300000);
}

// The sections of an audit's text, by title, each with its lines (without their indent), sorted;
// "Néant" left out.
std::map<std::string, StringList> Sections(const std::string& auditBytes) {
    std::map<std::string, StringList> sections;
    StringList* section = nullptr;
    for (const std::string& line : SplitTextLines(TextFromFileBytes(auditBytes))) {
        if (line.starts_with("  ")) {
            if (section && line != "  Néant") section->push_back(line.substr(2));
            continue;
        }
        const std::size_t colon = line.find(" : ");
        section = colon == std::string::npos ? nullptr : &sections[line.substr(0, colon)];
    }
    for (auto& [title, lines] : sections) std::sort(lines.begin(), lines.end());
    return sections;
}

// Each line found starts with the expected one of its rank (the reasons end with the system's words).
void ExpectLinesStartingWith(const StringList& found, StringList expected, const std::string& what) {
    std::sort(expected.begin(), expected.end());
    std::string lines;
    for (const auto& line : found) lines += "\n  " + line;
    ASSERT_EQ(found.size(), expected.size()) << what << ":" << lines;
    for (std::size_t k = 0; k < found.size(); ++k) EXPECT_TRUE(found[k].starts_with(expected[k])) << what << ": " << found[k];
}

struct NightlyAudit : ::testing::Test {
    TempFolder scratch, archive, audit;
    std::string script;

    void SetUp() override {
        const std::string text = ReadmeScript(archive.path(), audit.path());
        ASSERT_FALSE(text.empty()) << "README.md has no nightly script";
        script = audit.Write("audit.cmd", text);
    }

    // One night of the scheduled task: the script's exit code is expected, then what the audit
    // said, section by section (those not named must be empty).
    void Night(const char* night, DWORD exitCode, const std::map<std::string, StringList>& expected) {
        const CliRun run = RunScript(scratch, script, CliFolder().path());
        ASSERT_FALSE(run.timedOut) << night;
        EXPECT_EQ(run.exitCode, exitCode) << night << "\n" << run.err << run.out;
        const auto sections = Sections(ReadAll(audit / "ecarts.txt"));
        for (const char* title :
             {"Nouveaux", "Disparus", "Contenu modifié", "Date seule modifiée", "Déplacés ou renommés", "Non vérifiés"}) {
            ASSERT_TRUE(sections.contains(title)) << night << ": " << title;
            const auto wanted = expected.find(title);
            ExpectLinesStartingWith(sections.at(title), wanted == expected.end() ? StringList{} : wanted->second,
                                    std::string(night) + ", " + title);
        }
        // Tonight's inventory is tomorrow's reference.
        EXPECT_EQ(ReadAll(audit / "nuit.csv"), "<absent>") << night;
    }

    Inventory Reference() const { return ParseInventory(ReadAll(audit / "hier.csv"), "hier.csv"); }
};

std::optional<InventoryEntryView> Entry(const Inventory& inventory, const std::string& path) {
    for (const auto& entry : inventory.entries)
        if (entry.path == path) return entry;
    return std::nullopt;
}

}  // namespace

// A file held one night while it changes, two folders held the next (one with a file added), a
// night that fails: each night the audit reports what it can tell, what it cannot is not verified
// (never gone, new or unchanged), the changes made while held are found once they can be read, and
// the script goes on without a hand.
TEST_F(NightlyAudit, ReportsTheRightFilesEachNightWithoutAHand) {
    WriteDated(archive, "base.db", "données", Jan1st2010);
    WriteDated(archive, "libre.txt", "libre", Jan1st2010);
    WriteDated(archive, "docs\\rapport.txt", "version 1", Jan1st2010);
    archive.MakeFolder("scans");
    // The first night, as the README says.
    const CliRun first = RunCli(scratch, {"--inventaire", archive.path(), "--md5", "--sortie", audit / "hier.csv"});
    ASSERT_EQ(first.exitCode, 0u) << first.err;
    const Inventory night0 = Reference();

    // Night 1: base.db is changed, and held while the inventory runs.
    WriteDated(archive, "base.db", "données changées", Jan1st2010 + 86400);
    {
        HeldWithoutSharing held(archive / "base.db");
        Night("nuit 1", 2, {{"Non vérifiés", {"base.db (non lu dans l'inventaire 2, repris d'un inventaire antérieur : "
                                             "fichier illisible"}}});
    }
    // The reference keeps what was known of it, and says it was not read.
    const Inventory night1 = Reference();
    EXPECT_EQ(Entry(night1, "base.db"), Entry(night0, "base.db"));
    ASSERT_EQ(night1.carried.size(), 1u);
    EXPECT_EQ(night1.carried[0].path, "base.db");

    // Night 2: base.db is free; docs (whose file changes) and scans (a file added to it) are held.
    WriteDated(archive, "docs\\rapport.txt", "version 2, plus longue", Jan1st2010 + 2 * 86400);
    WriteDated(archive, "scans\\s1.pdf", "%PDF", Jan1st2010 + 2 * 86400);
    {
        HeldWithoutSharing docs(archive / "docs"), scans(archive / "scans");
        Night("nuit 2", 2,
              {{"Contenu modifié", {"base.db (taille 8 -> 18 octets)"}},
               {"Non vérifiés",
                {"docs\\rapport.txt (non lu dans l'inventaire 2, repris d'un inventaire antérieur : dossier « docs » illisible",
                 "docs\\ (dossier illisible dans l'inventaire 2", "scans\\ (dossier illisible dans l'inventaire 2"}}});
    }
    EXPECT_EQ(Entry(Reference(), "docs\\rapport.txt"), Entry(night0, "docs\\rapport.txt"));

    // A night whose inventory fails (the archive is away): nothing is audited, the reference kept.
    const std::string reference = ReadAll(audit / "hier.csv");
    ASSERT_TRUE(MoveFileW(SystemPath(archive.path()).c_str(), SystemPath(archive.path() + "-ailleurs").c_str()));
    const CliRun failed = RunScript(scratch, script, CliFolder().path());
    ASSERT_TRUE(MoveFileW(SystemPath(archive.path() + "-ailleurs").c_str(), SystemPath(archive.path()).c_str()));
    EXPECT_EQ(failed.exitCode, 3u) << failed.err;
    EXPECT_EQ(ReadAll(audit / "hier.csv"), reference);

    // Night 3: all free. The file changed while its folder was held is found; the file added to
    // scans had no baseline, the reference never having read the folder.
    Night("nuit 3", 2,
          {{"Contenu modifié", {"docs\\rapport.txt (taille 9 -> 22 octets)"}},
           {"Non vérifiés", {"scans\\s1.pdf (non lu dans l'inventaire 1 : dossier « scans » illisible"}}});

    // Night 4: nothing changed, and everything is verified.
    Night("nuit 4", 0, {});
    EXPECT_TRUE(Reference().carried.empty());
}

// The batch front end's stand-in ends with each code given: the reference is rolled over exactly
// when the inventory was written in full (0, 1) and audited (0, 1, 2); any other code, negative
// ones included (0xC000013A: stopped by Ctrl-C or a closed console; 0xC0000005: a crash), is the
// night's failure (3), and the reference is kept.
TEST(NightlyAuditScript, RollsTheReferenceOverOnlyWhenTheInventoryWasWrittenAndAudited) {
    TempFolder scratch, stub, audit;
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring child = self;
    child = child.substr(0, child.find_last_of(L'\\') + 1) + L"exit_code_child.exe";
    ASSERT_TRUE(CopyFileW(child.c_str(), SystemPath(stub / "varnolet-cli.exe").c_str(), FALSE));
    const std::string text = ReadmeScript(stub / "archive", audit.path());
    ASSERT_FALSE(text.empty()) << "README.md has no nightly script";
    const std::string script = audit.Write("audit.cmd", text);
    struct Case {
        const char* inventory;
        const char* audit;   // "" when the audit must not run
        DWORD exitCode;
        bool rolledOver;
    } cases[] = {
        {"0", "0", 0, true},
        {"0", "1", 1, true},
        {"1", "1", 1, true},
        {"1", "2", 2, true},
        {"0", "2", 2, true},
        {"2", "", 3, false},
        {"3", "", 3, false},
        {"-1073741510", "", 3, false},   // 0xC000013A
        {"-1073741819", "", 3, false},   // 0xC0000005
        {"-1", "", 3, false},
        {"1", "-1073741510", 3, false},
        {"0", "3", 3, false},
        {"0", "-2", 3, false},
        {"1", "4", 3, false},
    };
    for (const auto& c : cases) {
        const std::string what = std::string("inventaire ") + c.inventory + ", audit " + c.audit;
        audit.Write("hier.csv", "référence");
        audit.Write("nuit.csv", "cette nuit");
        SetEnvironmentVariableW(L"VARNOLET_TEST_CODE_INVENTAIRE", Utf8ToWide(c.inventory).c_str());
        // An audit that must not run would roll the reference over if it did.
        SetEnvironmentVariableW(L"VARNOLET_TEST_CODE_COMPARER", Utf8ToWide(*c.audit ? c.audit : "0").c_str());
        const CliRun run = RunScript(scratch, script, stub.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << what << "\n" << run.out << run.err;
        EXPECT_EQ(ReadAll(audit / "hier.csv"), c.rolledOver ? "cette nuit" : "référence") << what;
    }
    SetEnvironmentVariableW(L"VARNOLET_TEST_CODE_INVENTAIRE", nullptr);
    SetEnvironmentVariableW(L"VARNOLET_TEST_CODE_COMPARER", nullptr);
}
