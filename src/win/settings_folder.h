// Where the program keeps its settings files: params.conf, "FTP Params.txt" and
// "FTP Certificats.txt". The one place that decides it; every reader and writer asks here.
#pragma once

#include <string>

// Beside the program when its folder can be written (a copy used from anywhere, portable); else,
// as for a program installed in Program Files, %APPDATA%\Varnolet, created then if need be.
// Decided once per run, the first time it is asked.
std::string SettingsFolder();

// The file of that name in the settings folder.
std::string SettingsFilePath(const std::string& fileName);

// The choice itself: the program's folder when it can be written, else the Varnolet folder of the
// user's application data; the program's folder again when that is unknown (no %APPDATA%).
std::string ChooseSettingsFolder(const std::string& programFolder, bool programFolderWritable,
                                 const std::string& applicationData);

// Whether a file can be created in the folder (tried with a file of its own, deleted at once).
bool FolderIsWritable(const std::string& folder);
