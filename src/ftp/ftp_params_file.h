// "FTP Params.txt": the FTP chooser's last connection, never its password. Six lines: user name,
// "PASSIVE" or "NOT PASSIVE", host, port, "TLS" or "NO TLS", connections. Lines after the sixth,
// of a later version, are kept as they are when the file is written again.
#pragma once

#include <string>

#include "text/strings.h"

struct FtpParams {
    std::string username;
    bool passive = true;
    std::string host;
    std::string port = "21";        // as typed
    bool requireTls = false;        // "Exiger une connexion chiffrée (TLS)"
    std::string connections = "1";  // as typed
    StringList linesAfterOurs;
    bool operator==(const FtpParams&) const = default;
};

// The settings after applying the file's lines to current, in order, as far as they go: a line
// missing leaves its setting as it was, except that a file of four lines or more (the port's line)
// asks for no encryption unless its fifth line is "TLS", and for one connection without a sixth.
// "PASSIVE" and "TLS" are read with spaces and control characters around them ignored.
FtpParams RestoreFtpParams(const StringList& lines, FtpParams current);

// The lines of the file: the six, then the kept ones.
StringList FtpParamsFileLines(const FtpParams& params);
