// varnolet.exe started as a user would, with a folder to list, watched from outside.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <utility>

#include "listing/listing_state.h"
#include "support/ftp_server.h"
#include "support/started_process.h"
#include "support/temp_folder.h"
#include "win/files.h"
#include "win/handles.h"
#include "win/settings_folder.h"

namespace {

// Cuts the running test's own path at its last backslash, so the result has no final one and
// callers add theirs. Both programs must lie beside the test executable.
std::wstring BuildFolder() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    return path.substr(0, path.find_last_of(L'\\'));
}

// Matches on process, exact caption and visibility together, so a hidden window or another
// process's window with the same caption is passed over. Null means no match at this moment;
// AwaitMainWindow calls it again until one appears.
HWND FindMainWindow(DWORD processId, const std::wstring& caption) {
    struct Search {
        DWORD processId;
        std::wstring caption;
        HWND found;
    } search{processId, caption, nullptr};
    // The callback must convert to a plain function pointer, so it captures nothing and gets the
    // search through the LPARAM. Stopping early makes EnumWindows itself return FALSE, which is
    // why the answer is read from the struct.
    EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            wchar_t text[512];
            GetWindowTextW(hwnd, text, 512);
            if (owner == s.processId && s.caption == text && IsWindowVisible(hwnd)) s.found = hwnd;
            return s.found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindMemo(HWND window) {
    HWND memo = nullptr;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            wchar_t name[32];
            GetClassNameW(child, name, 32);
            // The multi-line style tells the listing apart from a single-line edit field of the
            // same window class.
            if (lstrcmpiW(name, L"Edit") == 0 && (GetWindowLongW(child, GWL_STYLE) & ES_MULTILINE)) {
                *reinterpret_cast<HWND*>(data) = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&memo));
    return memo;
}

// Sends the text messages directly because GetWindowTextW does not read the text of a control in
// another process.
std::wstring TextOf(HWND hwnd) {
    const LRESULT length = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    // One place more than the length, for the null that WM_GETTEXT writes. Its result leaves that
    // null out, so the resize below drops it.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(SendMessageW(hwnd, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

// A picture of the window as it is on screen, as a BMP file.
void SaveScreenshot(HWND hwnd, const std::wstring& file) {
    RECT r;
    GetWindowRect(hwnd, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    // The context of the whole screen matches the screen coordinates of GetWindowRect. Whatever
    // covers the window is therefore in the picture too.
    const WindowDc screen(nullptr);
    const UniqueDc memory(CreateCompatibleDC(screen.Get()));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height stores the rows from the bottom up, the usual order of a BMP file, so the
    // bits can be written unchanged.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const GdiObject bitmap(CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const SelectedObject selected(memory.Get(), bitmap.Get());
    BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), r.left, r.top, SRCCOPY);
    // GDI may still hold the copy in its batch; the pixels must not be read through the pointer
    // before this.
    GdiFlush();
    // Each row is padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, 15 + 3 = 18,
    // rounded down to 16.
    const DWORD rowBytes = (width * 3 + 3) & ~3, imageBytes = rowBytes * height;
    BITMAPFILEHEADER header{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + imageBytes), 0, 0,
                            sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    bytes.append(static_cast<const char*>(bits), imageBytes);
    WriteFileReplacing(WideToUtf8(file), bytes);
}

// Starts a program in the given folder, with its standard output sent to a handle if one is
// passed. That handle must be inheritable. A failed start is recorded without ending the test.
StartedProcess Start(const std::wstring& commandLine, const std::wstring& folder, HANDLE output = nullptr) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (output) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output;
    }
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets a modifiable copy.
    std::wstring line = commandLine;
    // Handles are inherited only when there is an output to pass on.
    EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, output != nullptr, 0, nullptr, folder.c_str(),
                               &startup, &process));
    return StartedProcess(process);
}

// The program's main window once it shows this caption; null, the program ended, if it does not
// within about 30 s.
HWND AwaitMainWindow(const StartedProcess& process, const std::wstring& caption) {
    HWND window = nullptr;
    for (int i = 0; i < 200 && !window; ++i) {
        // Each round waits at most 100 ms here and 50 ms below, and 200 rounds of 150 ms make the
        // 30 s.
        WaitForInputIdle(process.Handle(), 100);
        window = FindMainWindow(process.Id(), caption);
        if (!window) Sleep(50);
    }
    // A caller's assertion then leaves the test, so the program is ended here rather than left
    // running.
    if (!window) TerminateProcess(process.Handle(), 1);
    return window;
}

// Closes the program's window and waits for its end; its handles go with it.
void CloseProgram(HWND window, StartedProcess process) {
    // Posted, not sent: this returns at once, and the wait below limits how long a slow or stuck
    // close can hold the test.
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process.Handle(), 30000), WAIT_OBJECT_0);
}

std::wstring CopyOfTheProgram(const TempFolder& install) {
    const std::wstring program = Utf8ToWide(install / "varnolet.exe");
    EXPECT_TRUE(CopyFileW((BuildFolder() + L"\\varnolet.exe").c_str(), program.c_str(), FALSE));
    return program;
}

}  // namespace

// Compares two independent runs over the same folder: the text read from the window must equal the
// file that the batch program wrote through its redirected output.
TEST(Program, ShowsTheListingOfItsArgumentAsTheBatchFrontEndWritesIt) {
    TempFolder install, tree;
    tree.Write("sous-dossier\\été.txt", "abc");
    tree.Write("Ω.txt", "");
    tree.Write("racine.txt", "x");
    // A copy of the program of its own, so its settings file stays in the test's folder.
    const std::wstring program = CopyOfTheProgram(install);

    const std::wstring folderArgument = L"\"" + Utf8ToWide(tree.path()) + L"\"";
    StartedProcess gui = Start(L"\"" + program + L"\" " + folderArgument, Utf8ToWide(install.path()));
    HWND window = AwaitMainWindow(gui, L"Varnolet - " + Utf8ToWide(TextAfterLast(tree.path(), "\\")));
    ASSERT_NE(window, nullptr) << "no main window captioned with the folder";
    HWND memo = FindMemo(window);
    ASSERT_NE(memo, nullptr);
    const std::string shown = WideToUtf8(TextOf(memo));

    // The last member makes the file handle inheritable; without it the batch program could not
    // write to it.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueHandle listing(CreateFileW(SystemPath(install / "cli.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                     CREATE_ALWAYS, 0, nullptr));
    {
        const StartedProcess cli =
            Start(L"\"" + BuildFolder() + L"\\varnolet-cli.exe\" --liste " + folderArgument, BuildFolder(), listing.Get());
        listing.Reset();   // the program has its own copy
        WaitForSingleObject(cli.Handle(), 30000);
    }
    EXPECT_EQ(shown, TextFromFileBytes(*ReadFileBytes(install / "cli.txt")));
    // One line break for each of the three files, so two equally empty listings cannot pass.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 3);

    CreateDirectoryW((BuildFolder() + L"\\test-results").c_str(), nullptr);
    SaveScreenshot(window, BuildFolder() + L"\\test-results\\main-window.bmp");

    // The settings are compared only after the program has ended, since the file is to be complete
    // by then.
    CloseProgram(window, std::move(gui));
    EXPECT_EQ(ReadFileBytes(install / "params.conf"), "0\r\nNo Dates\r\nExtensions\r\nwindows\r\n");
}

// The way users have always named a folder: quoted, with its final "\" (which the usual Windows
// splitting would read as an escaped quote).
TEST(Program, ListsAQuotedFolderGivenWithItsFinalBackslash) {
    TempFolder install, tree;
    tree.Write("a.txt", "");
    const std::wstring program = CopyOfTheProgram(install);
    StartedProcess gui =
        Start(L"\"" + program + L"\" \"" + Utf8ToWide(tree.path()) + L"\\\"", Utf8ToWide(install.path()));
    // Nothing follows the last backslash of the argument, so the caption stops after the dash and
    // its space.
    HWND window = AwaitMainWindow(gui, L"Varnolet - ");
    ASSERT_NE(window, nullptr) << "no main window captioned with the folder";
    HWND memo = FindMemo(window);
    ASSERT_NE(memo, nullptr);
    // The typed backslash is kept and another is put before the name, hence two in a row.
    EXPECT_EQ(WideToUtf8(TextOf(memo)), tree.path() + "\\\\a.txt\r\n");
    CloseProgram(window, std::move(gui));
}

namespace {

// Runs a Linux shell command from this Windows program (under Wine); no handle tells its end, so
// the caller waits for its effect.
void RunLinuxShell(const std::string& command) {
    // The command stands between double quotes and so must hold none itself; the callers quote
    // paths with single ones.
    std::wstring line = L"\"" + Utf8ToWide(ftp_server_detail::DosPathOfLinuxFile("/bin/sh")) + L"\" -c \"" +
                        Utf8ToWide(command) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process))
        return;
    const StartedProcess started(process);   // nothing to wait on: its handles go at once
}

// Polls for up to 250 times 20 ms, about 5 s, because the shell command runs on its own. False
// means the folder never reached the wanted state.
bool AwaitWritable(const std::string& folder, bool writable) {
    for (int i = 0; i < 250; ++i) {
        if (FolderIsWritable(folder) == writable) return true;
        Sleep(20);
    }
    return false;
}

// A folder that no one can write, not even an administrator (root under Wine, whom a mode alone
// does not stop), until the end of the scope.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& folder) : unix_(ftp_server_detail::ServerSidePath(folder)) {
        // The mode goes first, since an immutable folder would refuse the chmod. Where chattr does
        // not work its message is dropped, and readOnly() tells whether the folder really became
        // read-only.
        RunLinuxShell("chmod a-w '" + unix_ + "'; chattr +i '" + unix_ + "' 2>/dev/null");
        readOnly_ = AwaitWritable(folder, false);
        folder_ = folder;
    }
    ~ReadOnlyFolder() {
        // The reverse order, for the same reason. The wait lets the folder be writable again
        // before a TempFolder declared earlier is destroyed.
        RunLinuxShell("chattr -i '" + unix_ + "' 2>/dev/null; chmod u+w '" + unix_ + "'");
        AwaitWritable(folder_, true);
    }
    bool readOnly() const { return readOnly_; }

private:
    std::string unix_, folder_;
    bool readOnly_ = false;
};

// Takes the first child whose text is exactly this one, or null. Controls are found by their
// visible label, so a reworded label breaks the tests that use it.
HWND FindChildWithText(HWND window, const std::wstring& text) {
    struct Search {
        std::wstring text;
        HWND found;
    } search{text, nullptr};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            if (TextOf(child) == s.text) s.found = child;
            return s.found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The program in a folder it cannot write (Program Files): its settings go to %APPDATA%\Varnolet,
// without a message at the close, and come back from there at the next start.
TEST(Program, KeepsItsSettingsInTheApplicationDataWhenItsFolderIsReadOnly) {
    TempFolder install, appData;
    const std::wstring program = CopyOfTheProgram(install);
    // Comes after the copy, which needs a writable folder, and after the TempFolder, so that it is
    // undone first.
    ReadOnlyFolder readOnly(install.path());
    if (!readOnly.readOnly()) GTEST_SKIP() << "this system cannot make a folder read-only";
    wchar_t previous[MAX_PATH] = L"";
    // Remembers whether the variable existed, because the last line must remove it, not empty it,
    // if it did not.
    const bool hadAppData = GetEnvironmentVariableW(L"APPDATA", previous, MAX_PATH) > 0;
    // Both started programs inherit this process's environment, so the change must come before the
    // first start.
    SetEnvironmentVariableW(L"APPDATA", Utf8ToWide(appData.path()).c_str());

    StartedProcess first = Start(L"\"" + program + L"\"", Utf8ToWide(install.path()));
    HWND window = AwaitMainWindow(first, L"Varnolet");
    ASSERT_NE(window, nullptr);
    HWND dates = FindChildWithText(window, L"Afficher les dates de modification");
    ASSERT_NE(dates, nullptr);
    // A sent click returns once the button has handled it, so the new choice is in place before
    // the close.
    SendMessageW(dates, BM_CLICK, 0, 0);
    CloseProgram(window, std::move(first));
    // Only the second line differs from the defaults: the click turned "No Dates" into "Dates".
    EXPECT_EQ(ReadFileBytes(appData / "Varnolet\\params.conf"), "0\r\nDates\r\nExtensions\r\nwindows\r\n");
    EXPECT_FALSE(ReadFileBytes(install / "params.conf"));

    // A new process can know the choice only from the saved file, so a checked box proves it was
    // read back.
    StartedProcess second = Start(L"\"" + program + L"\"", Utf8ToWide(install.path()));
    window = AwaitMainWindow(second, L"Varnolet");
    ASSERT_NE(window, nullptr);
    dates = FindChildWithText(window, L"Afficher les dates de modification");
    ASSERT_NE(dates, nullptr);
    EXPECT_EQ(SendMessageW(dates, BM_GETCHECK, 0, 0), BST_CHECKED);
    CloseProgram(window, std::move(second));
    SetEnvironmentVariableW(L"APPDATA", hadAppData ? previous : nullptr);
}

}  // namespace
