// FTP servers for the Windows tests: the python scripts of tests/fixtures/ftp, run by the
// system's python3 on 127.0.0.1 (or ::1) with a free port, one server per TestFtpServer object.
//
//   TempFolder files;  files.Write("pub\\a.txt", "abc");
//   TestFtpServer server(PyftpdlibServer(files.path()));              // Unix layout
//   TestFtpServer dos(PyftpdlibServer(files.path(), FtpLayout::Dos));  // SYST Windows_NT, IIS lines
//   TestFtpServer ansi(WithCp1252Names(PyftpdlibServer(files.path())));  // names in Windows-1252
//   TestFtpServer faulty(ScriptedFtpServer("reset"));                 // scenarios: scripted_server.py
//   TestFtpServer vsftpd(VsftpdServer(files.path()));                 // anonymous, its own LIST lines
//   client.settings = server.Settings(/*passive=*/true);
//   ... server.Commands() == {"USER varnolet", "PASS ******", "SYST", ...}
//
// Under Wine a Linux program started with CreateProcessW gives no handle to wait on, so the
// server and the test meet through files in a control folder of their own (see
// tests/fixtures/ftp/server_control.py): the server writes its port there once it listens, and
// exits when the test writes "stop" there, after a minute without a control connection, or after
// 15 minutes in any case.
#pragma once

#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "ftp/ftp_client_win.h"
#include "support/started_process.h"
#include "support/temp_folder.h"
#include "win/files.h"
#include "win/handles.h"
#include "win/text_encoding.h"

#ifndef VARNOLET_SOURCE_DIR
#error "ftp_server.h needs VARNOLET_SOURCE_DIR, the source tree, to find the server scripts"
#endif

// The message of the FtpError that `operation` throws, or a note that it did not throw.
template <class Operation>
inline std::string FtpErrorOf(Operation operation) {
    try {
        operation();
    } catch (const FtpError& error) {
        return error.what();
    }
    return "<aucune erreur>";
}

inline constexpr const char* TestFtpUser = "varnolet";
inline constexpr const char* TestFtpPassword = "mot-de-passe-de-test";

// What to start: a script of tests/fixtures/ftp and its own arguments.
struct TestFtpServerSetup {
    std::string script;
    std::vector<std::string> arguments;   // paths in them: ServerSidePath
    std::string user = TestFtpUser;
    std::string password = TestFtpPassword;
    std::string host = "127.0.0.1";
};

enum class FtpLayout {
    Unix,    // pyftpdlib's own "ls -l" lines, SYST "UNIX Type: L8"
    Dos,     // SYST "Windows_NT", "04-12-08  03:45PM       <DIR>          name"
    Dos24,   // the same with a 24-hour clock: "04-12-08  15:45                 1234 name"
};

namespace ftp_server_detail {

inline bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// A path of this program as the server's python sees it.
inline std::string ServerSidePath(const std::string& path) {
    if (!UnderWine()) return path;
    using ToUnix = char*(CDECL*)(const wchar_t*);
    const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* unixPath = toUnix ? toUnix(Utf8ToWide(path).c_str()) : nullptr;
    if (!unixPath) throw std::runtime_error("no Linux path for " + path);
    std::string result = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

// The Windows path of a Linux file, for starting a Linux program with CreateProcessW.
inline std::string DosPathOfLinuxFile(const char* file) {
    using ToDos = wchar_t*(CDECL*)(const char*);
    const auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    wchar_t* dosPath = toDos ? toDos(file) : nullptr;
    if (!dosPath) {   // the usual mapping of "/"
        std::string path = "Z:" + std::string(file);
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }
    std::string result = WideToUtf8(dosPath);
    HeapFree(GetProcessHeap(), 0, dosPath);
    return result;
}

inline std::wstring Python() {
    if (!UnderWine()) return L"python";
    return Utf8ToWide(DosPathOfLinuxFile("/usr/bin/python3"));
}

inline std::wstring Quoted(const std::string& argument) { return L"\"" + Utf8ToWide(argument) + L"\""; }

}  // namespace ftp_server_detail

// pyftpdlib serving `folder` (a path of this program, read-only access) to one user.
inline TestFtpServerSetup PyftpdlibServer(const std::string& folder, FtpLayout layout = FtpLayout::Unix,
                                          const std::string& user = TestFtpUser,
                                          const std::string& password = TestFtpPassword) {
    const char* layoutName = layout == FtpLayout::Unix ? "unix" : layout == FtpLayout::Dos ? "dos" : "dos24";
    return {"pyftpd_server.py",
            {"--root", ftp_server_detail::ServerSidePath(folder), "--user", user, "--password", password, "--layout", layoutName},
            user,
            password};
}

// A pyftpdlib server listening on ::1 instead of 127.0.0.1.
inline TestFtpServerSetup OnIpv6Loopback(TestFtpServerSetup setup) {
    setup.host = "::1";
    setup.arguments.insert(setup.arguments.end(), {"--address", "::1"});
    return setup;
}

// A pyftpdlib server whose names travel in Windows-1252 both ways: listings and replies written in
// it, commands read in it, as on the servers of Windows-era systems.
inline TestFtpServerSetup WithCp1252Names(TestFtpServerSetup setup) {
    setup.arguments.insert(setup.arguments.end(), {"--names", "cp1252"});
    return setup;
}

// Debian's vsftpd serving `folder` read-only to anonymous users (no password asked), started in
// the foreground with a configuration of its own (tests/fixtures/ftp/vsftpd_server.py). Each of
// options is a line "name=value" added to that configuration after the defaults, overriding a
// default of the same name. Its commands are read from its log as it writes them: Stop() the
// server before reading Commands() to have them all.
inline TestFtpServerSetup VsftpdServer(const std::string& folder, const std::vector<std::string>& options = {}) {
    TestFtpServerSetup setup{"vsftpd_server.py", {"--root", ftp_server_detail::ServerSidePath(folder)}, "anonymous", "varnolet@"};
    for (const auto& option : options) setup.arguments.insert(setup.arguments.end(), {"--option", option});
    return setup;
}

// The scripted server of tests/fixtures/ftp/scripted_server.py playing one scenario; it takes any
// user and password.
inline TestFtpServerSetup ScriptedFtpServer(const std::string& scenario) {
    return {"scripted_server.py", {"--scenario", scenario}};
}

class TestFtpServer {
public:
    // Starts the server and waits until it listens; throws std::runtime_error (with what the
    // script wrote to its standard error) when it does not within 15 seconds.
    explicit TestFtpServer(const TestFtpServerSetup& setup) : user_(setup.user), password_(setup.password), host_(setup.host) {
        using namespace ftp_server_detail;
        std::wstring commandLine = L"\"" + Python() + L"\" " +
                                   Quoted(std::string(VARNOLET_SOURCE_DIR "/tests/fixtures/ftp/") + setup.script) +
                                   L" --control " + Quoted(ServerSidePath(control_.path()));
        for (const auto& argument : setup.arguments) commandLine += L" " + Quoted(argument);
        {
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process{};
            if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                &startup, &process))
                throw std::runtime_error("python3 does not start (error " + std::to_string(GetLastError()) + ")");
            // Nothing to wait on (see above): its handles go at once.
            const StartedProcess started(process);
        }
        running_ = true;
        for (int waited = 0; waited < 15000; waited += 20) {
            if (const auto text = ReadFileBytes(control_ / "port")) {
                port_ = std::stoi(*text);
                return;
            }
            if (ReadFileBytes(control_ / "stopped")) break;
            Sleep(20);
        }
        Stop();
        throw std::runtime_error(setup.script + " did not start: " + ReadFileBytes(control_ / "errors.txt").value_or(""));
    }
    ~TestFtpServer() { Stop(); }
    TestFtpServer(const TestFtpServer&) = delete;
    TestFtpServer& operator=(const TestFtpServer&) = delete;

    const std::string& host() const { return host_; }
    int port() const { return port_; }
    // Settings that log in to this server.
    FtpSettings Settings(bool passive = true) const { return {host(), port_, user_, password_, passive}; }

    // Every command line the server has received, in order, as received (bytes), without line
    // ends; "PASS ******" in place of the password.
    std::vector<std::string> Commands() const {
        std::vector<std::string> lines;
        const std::string log = ReadFileBytes(control_ / "commands.log").value_or("");
        for (std::size_t start = 0; start < log.size();) {
            const std::size_t end = log.find('\n', start);
            lines.push_back(log.substr(start, end - start));
            start = end == std::string::npos ? log.size() : end + 1;
        }
        return lines;
    }

    // Asks the server to exit and waits (up to 5 s) until it has; the destructor does it too.
    void Stop() {
        if (!running_) return;
        running_ = false;
        // The file "stop" appearing is what the server waits for.
        const UniqueHandle stop(
            CreateFileW(SystemPath(control_ / "stop").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        for (int waited = 0; waited < 5000 && !ReadFileBytes(control_ / "stopped"); waited += 20) Sleep(20);
    }

private:
    TempFolder control_;
    std::string user_, password_, host_;
    int port_ = 0;
    bool running_ = false;
};

// The CWD and LIST commands the server received since its last login (its last SYST).
inline std::vector<std::string> WalkCommands(const TestFtpServer& server) {
    const std::vector<std::string> all = server.Commands();
    const auto lastLogin = std::find(all.rbegin(), all.rend(), "SYST");
    std::vector<std::string> walk;
    for (auto it = lastLogin.base(); it != all.end(); ++it)
        if (it->starts_with("CWD ") || *it == "LIST") walk.push_back(*it);
    return walk;
}
