/*
 * Locates and reads one settings file; a read without a value becomes an empty list, exceptions
 * pass through.
 */
#include "ftp/ftp_trust_file_win.h"

#include "win/files.h"
#include "win/settings_folder.h"

std::string FtpCertificatesFilePath() { return SettingsFilePath("FTP Certificats.txt"); }

StringList ReadFtpCertificatesFile(const std::string& path) { return ReadOwnTextFileLines(path).value_or(StringList{}); }
