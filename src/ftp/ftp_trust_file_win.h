// "FTP Certificats.txt" on disk (see ftp_certificates.h for its lines): where it is, and its lines.
#pragma once

#include <string>

#include "text/strings.h"

// The file of the program's FTP certificates and TLS servers, in the settings folder (beside the
// program when it can be written there: see SettingsFolder).
std::string FtpCertificatesFilePath();

// The file's lines; none when it is absent or cannot be read. Throws std::runtime_error when it is
// larger than 1 MiB (see ReadOwnTextFileLines).
StringList ReadFtpCertificatesFile(const std::string& path);
