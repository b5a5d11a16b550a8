// What the program remembers of FTP servers' TLS: "FTP Certificats.txt" beside the program, one
// line per server,
//     HOST PORT FINGERPRINT    a certificate that the system does not trust but the user does
//     HOST PORT TLS            a server that completed TLS (its certificate trusted by the system)
// (the host in lower case, the SHA-256 fingerprint as "AB:CD:…"), how a certificate presented now
// is judged against it, and the refusal of a server that spoke TLS and no longer does. A NUL or
// any other byte is an ordinary character of its line; lines of another form are passed over and
// kept as they are when the file is written again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/strings.h"

// The 32 bytes of a SHA-256 digest as 32 pairs of capital hexadecimal digits joined by ":", the
// form that `openssl x509 -fingerprint -sha256` and browsers show.
std::string FingerprintText(std::string_view digest);

// A fingerprint as a user typed or pasted it: 64 hexadecimal digits, in either case, with or
// without ":" or spaces between pairs; FingerprintText's form, or nothing when it is no fingerprint.
std::optional<std::string> ReadFingerprint(std::string_view text);

// The fingerprint the lines remember for the host (any letter case) and port; lines that are
// not of the file's form are passed over.
std::optional<std::string> RememberedFingerprint(const StringList& lines, const std::string& host, int port);

// The lines with the fingerprint remembered for the host and port: the server's line (fingerprint
// or TLS) replaced when there is one, otherwise added at the end; every other line kept as it is.
StringList RememberFingerprint(StringList lines, const std::string& host, int port, const std::string& fingerprint);

// Whether the lines remember the host (any letter case) and port as a server that spoke TLS: a
// line of either form names it.
bool RememberedTls(const StringList& lines, const std::string& host, int port);
// The lines with the host and port remembered as speaking TLS: as they are when they already name
// the server, otherwise with "HOST PORT TLS" added at the end.
StringList RememberTls(StringList lines, const std::string& host, int port);

// The refusal of a server that completed TLS before and now refuses AUTH TLS; serverText is its
// reply.
std::string DowngradeText(const std::string& host, int port, const std::string& serverText);

enum class CertificateVerdict {
    Trusted,   // the system trusts it, or the user trusted this very certificate before
    Ask,       // unknown: the user decides
    Changed,   // the user trusted another certificate for this server: refused
};

CertificateVerdict JudgeCertificate(bool systemTrusts, const std::optional<std::string>& remembered,
                                    const std::string& fingerprint);

// The warning that refuses a certificate other than the one trusted before for the server.
// A fingerprint "AB:CD:…" cut into lines of so many pairs (the ":" at each cut dropped), for windows
// too narrow for its 95 characters, which would cut it: it has no space to wrap at.
StringList FingerprintLines(const std::string& fingerprint, std::size_t pairsPerLine);

std::string ChangedCertificateText(const std::string& host, int port, const std::string& remembered,
                                   const std::string& presented);
