/*
 * Decides in which folder the settings live and builds the paths of files in it. The program's
 * folder is probed by creating a file there; if that fails, the application data folder is looked
 * up and a subfolder created. The result is kept for the rest of the run, so a later change of
 * access rights or of APPDATA has no effect until the next start.
 */
#include "win/settings_folder.h"

#include <windows.h>

#include <shlobj.h>

#include "win/files.h"
#include "win/handles.h"
#include "win/system_paths.h"
#include "win/text_encoding.h"

namespace {

// %APPDATA% as the user's session sets it, else the system's roaming application data folder.
std::string ApplicationDataFolder() {
    // This size counts the closing null, so 0 means unset and 1 set but empty; both go on to the
    // system's folder.
    const DWORD size = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    if (size > 1) {
        std::wstring value(size, L'\0');
        // On success the second call returns the length without the null, so the resize trims it.
        value.resize(GetEnvironmentVariableW(L"APPDATA", value.data(), size));
        if (!value.empty()) return WideToUtf8(value);
    }
    CoTaskMem<PWSTR> known;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, known.Put()))) return {};
    return WideToUtf8(known.Get());
}

std::string DecideSettingsFolder() {
    const std::string program = ProgramFolder();
    const bool writable = FolderIsWritable(program);
    const std::string folder = ChooseSettingsFolder(program, writable, writable ? "" : ApplicationDataFolder());
    if (folder != program) CreateDirectoryW(SystemPath(folder).c_str(), nullptr);   // an existing one stays
    return folder;
}

}  // namespace

std::string ChooseSettingsFolder(const std::string& programFolder, bool programFolderWritable,
                                 const std::string& applicationData) {
    if (programFolderWritable || applicationData.empty()) return programFolder;
    // "D:\Data\\" becomes "D:\Data", while the limit of 3 characters leaves a drive root such as
    // "D:\" whole.
    std::string folder = applicationData;
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder + "\\Varnolet";
}

bool FolderIsWritable(const std::string& folder) {
    const std::wstring probe =
        SystemPath(folder + "\\varnolet-essai-" + std::to_string(GetCurrentProcessId()) + ".tmp");
    // CREATE_NEW fails rather than touch an existing file, and the system deletes the probe when
    // the handle closes on return.
    const UniqueHandle file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return file.Valid();
}

std::string SettingsFolder() {
    static const std::string folder = DecideSettingsFolder();
    return folder;
}

std::string SettingsFilePath(const std::string& fileName) { return SettingsFolder() + "\\" + fileName; }
