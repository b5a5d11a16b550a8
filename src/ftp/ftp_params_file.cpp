/*
 * Maps the FTP settings to lines and back by position alone, so both functions must keep the same
 * order; reading and writing the file is left to the caller.
 */
#include "ftp/ftp_params_file.h"

FtpParams RestoreFtpParams(const StringList& lines, FtpParams current) {
    // Cleared even for an empty file, so that lines kept from an earlier one are not written
    // again.
    current.linesAfterOurs.clear();
    if (lines.size() > 6) current.linesAfterOurs.assign(lines.begin() + 6, lines.end());
    if (lines.size() < 1) return current;
    current.username = lines[0];
    if (lines.size() < 2) return current;
    // Other text, an empty line included, turns passive mode off.
    current.passive = Trimmed(lines[1]) == "PASSIVE";
    if (lines.size() < 3) return current;
    current.host = lines[2];
    if (lines.size() < 4) return current;
    current.port = lines[3];
    // Written before the fifth and sixth lines existed: no encryption asked, one connection.
    current.requireTls = lines.size() >= 5 && Trimmed(lines[4]) == "TLS";
    current.connections = lines.size() >= 6 ? lines[5] : "1";
    return current;
}

StringList FtpParamsFileLines(const FtpParams& params) {
    StringList lines{params.username, params.passive ? "PASSIVE" : "NOT PASSIVE", params.host, params.port,
                     params.requireTls ? "TLS" : "NO TLS", params.connections};
    lines.insert(lines.end(), params.linesAfterOurs.begin(), params.linesAfterOurs.end());
    return lines;
}
