/*
 * Remembers, as lines of text, which servers have accepted TLS and which certificate fingerprint
 * the user trusted for each. A line is "HOST PORT FINGERPRINT" or "HOST PORT TLS"; ReadLine parses
 * both and LineOf writes both. The functions hold no state and touch no file: they take the lines,
 * and those that change them return the new list for the caller to keep. JudgeCertificate then
 * weighs the remembered fingerprint against the one presented.
 */
#include "ftp/ftp_certificates.h"

#include <sstream>

#include "text/integers.h"
#include "text/strings.h"

namespace {

constexpr std::size_t DigestBytes = 32;

// Stands where a fingerprint would; it cannot be mistaken for one, since T is not a hexadecimal
// digit.
constexpr const char* TlsMark = "TLS";

struct RememberedLine {
    std::string host;
    int port = 0;
    std::string fingerprint;   // empty on a line "HOST PORT TLS"
};

// Exactly three fields make a line; anything else gives nullopt, which the searches skip. A
// fingerprint written with spaces is therefore refused here, although ReadFingerprint accepts
// them.
std::optional<RememberedLine> ReadLine(const std::string& line) {
    std::istringstream fields(line);
    RememberedLine read;
    std::string port, fingerprint, more;
    if (!(fields >> read.host >> port >> fingerprint) || (fields >> more)) return std::nullopt;
    // Digits only and five at most, so stoi can neither throw nor overflow.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    read.port = std::stoi(port);
    read.host = LowerAscii(read.host);
    if (fingerprint == TlsMark) return read;
    // Brought to the form of FingerprintText, so that fingerprints can be compared as plain
    // strings whatever case or separators the line uses.
    const std::optional<std::string> normalised = ReadFingerprint(fingerprint);
    if (!normalised) return std::nullopt;
    read.fingerprint = *normalised;
    return read;
}

std::string LineOf(const std::string& host, int port, const std::string& fingerprint) {
    return LowerAscii(host) + " " + std::to_string(port) + " " + fingerprint;
}

}  // namespace

std::string FingerprintText(std::string_view digest) {
    std::string text;
    for (const char byte : digest) {
        if (!text.empty()) text += ':';
        // The cast keeps a byte of 0x80 or more from being shifted as a negative number: 0xAB
        // gives 0x0A, then the low digit.
        text += CapitalHexDigit(static_cast<unsigned char>(byte) >> 4);
        text += CapitalHexDigit(static_cast<unsigned char>(byte));
    }
    return text;
}

std::optional<std::string> ReadFingerprint(std::string_view text) {
    std::string bytes;
    // The first digit of a pair waiting for its second, or -1 between pairs: "A" then "B" gives 10
    // * 16 + 11 = 171.
    int high = -1;
    for (const char c : text) {
        if (c == ':' || c == ' ') {
            if (high >= 0) return std::nullopt;   // a separator inside a pair
            continue;
        }
        const int value = HexDigitValue(c);
        if (value < 0) return std::nullopt;
        if (high < 0) {
            high = value;
        } else {
            bytes += static_cast<char>(high * 16 + value);
            high = -1;
        }
    }
    // Refuses a lone last digit and any length other than 32 bytes.
    if (high >= 0 || bytes.size() != DigestBytes) return std::nullopt;
    return FingerprintText(bytes);
}

// A "TLS" line for the server does not end the search, as a later line may hold its fingerprint.
std::optional<std::string> RememberedFingerprint(const StringList& lines, const std::string& host, int port) {
    const std::string wanted = LowerAscii(host);
    for (const std::string& line : lines) {
        const std::optional<RememberedLine> read = ReadLine(line);
        if (read && read->host == wanted && read->port == port && !read->fingerprint.empty()) return read->fingerprint;
    }
    return std::nullopt;
}

// A line with a fingerprint counts as well as a "TLS" one.
bool RememberedTls(const StringList& lines, const std::string& host, int port) {
    const std::string wanted = LowerAscii(host);
    for (const std::string& line : lines) {
        const std::optional<RememberedLine> read = ReadLine(line);
        if (read && read->host == wanted && read->port == port) return true;
    }
    return false;
}

// Adds nothing when the server already has a line of either kind, so a trusted fingerprint is
// never replaced by the mark.
StringList RememberTls(StringList lines, const std::string& host, int port) {
    if (!RememberedTls(lines, host, port)) lines.push_back(LineOf(host, port, TlsMark));
    return lines;
}

std::string DowngradeText(const std::string& host, int port, const std::string& serverText) {
    return WithNonBreakingSpaces("Le serveur " + host + " port " + std::to_string(port) +
           " a déjà accepté le chiffrement et le refuse maintenant : quelqu'un intercepte peut-être la connexion, "
           "qui est abandonnée sans que rien n'ait été envoyé en clair.\r\nRéponse du serveur : " + serverText +
           "\r\nSi le serveur a vraiment cessé de chiffrer, retirez sa ligne du fichier « FTP Certificats.txt ».");
}

// Replaces the server's first line, even a "TLS" one, which RememberedTls still recognises
// afterwards. The fingerprint is written as given, so it must hold no spaces or ReadLine will
// refuse the line.
StringList RememberFingerprint(StringList lines, const std::string& host, int port, const std::string& fingerprint) {
    const std::string wanted = LowerAscii(host);
    for (std::string& line : lines) {
        const std::optional<RememberedLine> read = ReadLine(line);
        if (read && read->host == wanted && read->port == port) {
            line = LineOf(host, port, fingerprint);
            return lines;
        }
    }
    lines.push_back(LineOf(host, port, fingerprint));
    return lines;
}

// The system's trust comes first, whatever is remembered. The comparison is exact, so both
// fingerprints must be in the form FingerprintText gives.
CertificateVerdict JudgeCertificate(bool systemTrusts, const std::optional<std::string>& remembered,
                                    const std::string& fingerprint) {
    if (systemTrusts) return CertificateVerdict::Trusted;
    if (!remembered) return CertificateVerdict::Ask;
    return *remembered == fingerprint ? CertificateVerdict::Trusted : CertificateVerdict::Changed;
}

// The last colon of each line is left out by step - 1: with 8 pairs, step is 24 and each line has
// 23 characters. pairsPerLine must not be 0, or the loop would not advance.
StringList FingerprintLines(const std::string& fingerprint, std::size_t pairsPerLine) {
    StringList lines;
    const std::size_t step = pairsPerLine * 3;   // "AB:" per pair
    for (std::size_t at = 0; at < fingerprint.size(); at += step) lines.push_back(fingerprint.substr(at, step - 1));
    return lines;
}

namespace {

// Lines of 8 pairs: a message box chooses its own width, narrower than 16 pairs at times.
std::string FingerprintInABox(const std::string& fingerprint) {
    std::string text;
    for (const std::string& line : FingerprintLines(fingerprint, 8)) text += "\r\n  " + line;
    return text;
}

}  // namespace

std::string ChangedCertificateText(const std::string& host, int port, const std::string& remembered,
                                   const std::string& presented) {
    // Each fingerprint on lines of its own, which a message box does not cut. Non-breaking
    // spaces keep "Attention :" and « … » together.
    return "Attention\u00A0: le certificat du serveur " + host + " port " + std::to_string(port) +
           " n'est plus celui auquel vous avez fait confiance. Quelqu'un intercepte peut-être la connexion, "
           "qui est abandonnée.\r\n\r\nEmpreinte SHA-256 connue\u00A0:" + FingerprintInABox(remembered) +
           "\r\nEmpreinte SHA-256 présentée\u00A0:" + FingerprintInABox(presented) +
           "\r\n\r\nSi le serveur a vraiment changé de certificat, retirez sa ligne du fichier «\u00A0FTP Certificats.txt\u00A0».";
}
