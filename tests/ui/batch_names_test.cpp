// One path, one file, through varnolet-cli: names that UTF-8 cannot hold exactly (the same name in
// two encodings on a server, Linux names that are not valid in the system's encoding under Wine)
// are written with escapes, each reaching its own file, and an inventory of them audits as itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>

#include "inventory/inventory_file.h"
#include "listing/md5_core.h"
#include "support/cli_run.h"
#include "support/ftp_server.h"
#include "support/temp_folder.h"

namespace {

const std::string Told = "Nom écrit avec des échappements « <…> »";

std::map<std::string, InventoryEntry> EntriesByPath(const std::string& csv) {
    std::map<std::string, InventoryEntry> entries;
    for (const InventoryEntryView& entry : ParseInventory(ReadAll(csv), csv).entries)
        entries[std::string(entry.path)] = {std::string(entry.path), entry.facts, std::string(entry.md5)};
    return entries;
}

std::string Md5Of(const std::string& bytes) {
    MD5Core md5;
    md5.Add(bytes.data(), bytes.size());
    return DigestToHex(md5.Finish());
}

// "résumé.doc" of 100 bytes in Windows-1252 and of 200 bytes in UTF-8 in one folder, and two
// folders "Été" likewise: the Windows-1252 ones are written with their bytes escaped and told, on
// one connection as on eight; the inventory audits as itself; an escaped folder is listed by its path.
TEST(CliNames, TwinNamesOfAServerGetTwoPathsAndAuditAsThemselves) {
    TestFtpServer server(ScriptedFtpServer("twin-names"));
    const std::string url = "ftp://varnolet@" + server.host() + ":" + std::to_string(server.port()) + "/";
    const CliPassword password{"secret"};
    TempFolder scratch;
    for (const char* connections : {"1", "8"}) {
        SCOPED_TRACE(connections);
        const std::string csv = scratch / ("jumeaux-" + std::string(connections) + ".csv");
        const CliRun inventory =
            RunCli(scratch, {"--inventaire", url, "--sans-tls", "--connexions", connections, "--sortie", csv}, password);
        ASSERT_EQ(inventory.exitCode, 0u) << inventory.err;
        const auto entries = EntriesByPath(csv);
        const std::map<std::string, std::int64_t> sizes = {
            {"r<E9>sum<E9>.doc", 100}, {"résumé.doc", 200}, {"<C9>t<E9>\\ancien.txt", 1}, {"Été\\nouveau.txt", 2}};
        ASSERT_EQ(entries.size(), sizes.size()) << ReadAll(csv);
        for (const auto& [path, size] : sizes) {
            ASSERT_TRUE(entries.contains(path)) << path << "\n" << ReadAll(csv);
            EXPECT_EQ(entries.at(path).facts.size, size) << path;
        }
        EXPECT_TRUE(Contains(inventory.err, Told)) << inventory.err;
        EXPECT_TRUE(Contains(inventory.err, ") : r<E9>sum<E9>.doc\n")) << inventory.err;
        EXPECT_TRUE(Contains(inventory.err, ") : <C9>t<E9>\n")) << inventory.err;
        EXPECT_FALSE(Contains(inventory.err, "résumé")) << inventory.err;

        const CliRun audit = RunCli(scratch, {"--comparer", csv, csv});
        EXPECT_EQ(audit.exitCode, 0u) << audit.err << TextFromFileBytes(audit.out);
    }
    const CliRun escapedFolder = RunCli(scratch, {"--liste", url + "%3CC9%3Et%3CE9%3E", "--sans-tls", "--chemin", "nom"},
                                        password);
    EXPECT_EQ(escapedFolder.exitCode, 0u) << escapedFolder.err;
    EXPECT_EQ(TextFromFileBytes(escapedFolder.out), "ancien.txt\r\n");
}

// Creates files from the Linux side (names as bytes), with python3 started as the FTP servers are;
// under Wine a Linux program gives no handle to wait on, so its last act is a file "fait".
void WriteLinuxFiles(const TempFolder& folder, const std::map<std::string, std::string>& files) {
    std::string script = "import os\nfolder = " + std::string("b'") + ftp_server_detail::ServerSidePath(folder.path()) + "'\n";
    for (const auto& [name, bytes] : files) {
        std::string quoted;
        for (const char c : name) {
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
            quoted += hex;
        }
        script += "open(os.path.join(folder, b'" + quoted + "'), 'wb').write(b'" + bytes + "')\n";
    }
    script += "open(os.path.join(folder, b'fait'), 'wb').close()\n";
    const std::string scriptFile = folder.Write("creer.py", script);
    std::wstring commandLine = L"\"" + ftp_server_detail::Python() + L"\" " +
                               ftp_server_detail::Quoted(ftp_server_detail::ServerSidePath(scriptFile));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &process));
    const StartedProcess started(process);
    for (int waited = 0; waited < 15000 && GetFileAttributesW(SystemPath(folder / "fait").c_str()) == INVALID_FILE_ATTRIBUTES;
         waited += 20)
        Sleep(20);
    ASSERT_NE(GetFileAttributesW(SystemPath(folder / "fait").c_str()), INVALID_FILE_ATTRIBUTES) << "python3 n'a rien écrit";
    DeleteFileW(SystemPath(scriptFile).c_str());
    DeleteFileW(SystemPath(folder / "fait").c_str());
}

// Under Wine, "\xE9t\xE9.txt" and "\xE8t\xE8.txt" (Windows-1252 bytes in a UTF-8 system) both come
// as "\uFFFDt\uFFFD.txt": each is written with its file's identity in front, told, and digested
// from its own content; the inventory audits as itself and is taken up again by --reprendre.
TEST(CliNames, LinuxNamesThatTheSystemGivesAlikeKeepTheirOwnFilesAndDigests) {
    if (!ftp_server_detail::UnderWine()) GTEST_SKIP() << "names not valid in the system's encoding come only from Linux";
    TempFolder scratch, tree;
    const std::string small(100, 'a'), large(200, 'b');
    WriteLinuxFiles(tree, {{"\xE9t\xE9.txt", small}, {"\xE8t\xE8.txt", large}, {"simple.txt", "c"}});
    const std::string csv = scratch / "local.csv";
    const CliRun inventory = RunCli(scratch, {"--inventaire", tree.path(), "--md5", "--sortie", csv});
    ASSERT_EQ(inventory.exitCode, 0u) << inventory.err;
    const auto entries = EntriesByPath(csv);
    ASSERT_EQ(entries.size(), 3u) << ReadAll(csv);
    EXPECT_EQ(entries.at("simple.txt").md5, Md5Of("c"));
    const std::string replaced = "\xEF\xBF\xBDt\xEF\xBF\xBD.txt";
    int twins = 0;
    for (const auto& [path, entry] : entries) {
        if (path == "simple.txt") continue;
        ++twins;
        EXPECT_TRUE(path.starts_with("<#") && path.ends_with(">" + replaced)) << path;
        EXPECT_EQ(entry.md5, Md5Of(entry.facts.size == 100 ? small : large)) << path;
        // The line is in UTF-8 (U+FFFD has no place in the code page): its identity is ASCII.
        EXPECT_TRUE(Contains(inventory.err, tree / path.substr(0, path.find('>') + 1))) << inventory.err;
    }
    EXPECT_EQ(twins, 2);
    EXPECT_NE(entries.begin()->second.facts.size, std::next(entries.begin())->second.facts.size);

    const CliRun audit = RunCli(scratch, {"--comparer", csv, csv});
    EXPECT_EQ(audit.exitCode, 0u) << audit.err << TextFromFileBytes(audit.out);
    const CliRun again = RunCli(scratch, {"--inventaire", tree.path(), "--md5", "--reprendre", csv, "--sortie", scratch / "encore.csv"});
    EXPECT_EQ(again.exitCode, 0u) << again.err;
    EXPECT_EQ(EntriesByPath(scratch / "encore.csv"), entries);
    const CliRun folderAudit = RunCli(scratch, {"--comparer", csv, tree.path()});
    EXPECT_EQ(folderAudit.exitCode, 0u) << folderAudit.err << TextFromFileBytes(folderAudit.out);
}

}  // namespace
