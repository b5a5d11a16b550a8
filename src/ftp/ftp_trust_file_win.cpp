#include "ftp/ftp_trust_file_win.h"

#include "win/files.h"

std::string FtpCertificatesFilePath() { return ProgramFolder() + "\\FTP Certificats.txt"; }

StringList ReadFtpCertificatesFile(const std::string& path) { return ReadOwnTextFileLines(path).value_or(StringList{}); }
