/*
 * Checks how a server certificate's fingerprint is written, read back, remembered per host and
 * port, and judged against what was remembered. The remembered data is a plain list of text lines
 * that goes into each call and comes back as a new list, so no test touches a disk or a
 * connection. Most tests compare with one 32-byte digest and its expected text, which is built
 * separately from the code under test; a second digest of repeated bytes plays the differing
 * certificate.
 */
#include "ftp/ftp_certificates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

// The length 8 is needed because the first byte is zero: without it the string would end at once.
// With the 24 bytes added, the digest has 32.
const std::string Digest = std::string("\x00\x01\xab\xcd\xef\x10\x7f\x80", 8) + std::string(24, '\xff');

// 8 pairs take 23 characters and each of the 24 others adds 3, so the text is 95 long; the offsets
// used in the tests below rest on that.
std::string Expected() {
    std::string text = "00:01:AB:CD:EF:10:7F:80";
    for (int i = 0; i < 24; ++i) text += ":FF";
    return text;
}

TEST(FtpCertificates, FingerprintTextAndWhatUsersType) {
    EXPECT_EQ(FingerprintText(Digest), Expected());
    std::string bare = Expected();
    std::erase(bare, ':');
    std::string lower = Expected();
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string spaced = Expected();
    std::replace(spaced.begin(), spaced.end(), ':', ' ');
    const std::string padded = std::string(" ").append(Expected()).append(" ");
    for (const std::string& typed : {Expected(), bare, lower, spaced, padded})
        EXPECT_EQ(ReadFingerprint(typed), Expected()) << typed;
    // Drops one digit of the first pair, "0:01:AB" for "00:01:AB", which leaves 63 digits.
    const std::string splitPair = std::string("0:01") + Expected().substr(5);
    const std::string notHex = std::string("ZZ") + Expected().substr(2);
    // In turn: nothing, 31 pairs, 33 pairs, a short first pair, letters outside hexadecimal, and a
    // last pair cut to one digit (94 of 95 characters).
    for (const std::string& wrong : {std::string(), Expected().substr(3), Expected() + ":00", splitPair, notHex, Expected().substr(0, 94)})
        EXPECT_EQ(ReadFingerprint(wrong), std::nullopt) << wrong;
}

TEST(FtpCertificates, TheFileRemembersOneFingerprintPerHostAndPort) {
    const std::string other = FingerprintText(std::string(32, '\x11'));
    StringList lines = {"# une note de l'utilisateur", "ftp.exemple.fr 21 " + Expected(), "ligne abîmée", "ftp.exemple.fr 2121 " + other};
    EXPECT_EQ(RememberedFingerprint(lines, "FTP.Exemple.FR", 21), Expected());
    EXPECT_EQ(RememberedFingerprint(lines, "ftp.exemple.fr", 2121), other);
    EXPECT_EQ(RememberedFingerprint(lines, "ftp.exemple.fr", 990), std::nullopt);
    EXPECT_EQ(RememberedFingerprint(lines, "autre.fr", 21), std::nullopt);

    // The entry is replaced at its own place and its host stays in lower case; the note and the
    // unreadable line come back untouched.
    const StringList replaced = RememberFingerprint(lines, "Ftp.Exemple.fr", 21, other);
    EXPECT_EQ(replaced, (StringList{"# une note de l'utilisateur", "ftp.exemple.fr 21 " + other, "ligne abîmée", "ftp.exemple.fr 2121 " + other}));
    // A host may contain colons, since spaces separate the fields. The list passed in still has
    // its 4 lines, hence 5 here.
    const StringList added = RememberFingerprint(lines, "::1", 2121, Expected());
    EXPECT_EQ(added.size(), 5u);
    EXPECT_EQ(added.back(), "::1 2121 " + Expected());
    EXPECT_EQ(RememberedFingerprint(added, "::1", 2121), Expected());
    EXPECT_EQ(RememberFingerprint({}, "h", 21, other), StringList{"h 21 " + other});
}

// A server that spoke TLS is remembered by a line of either form; the file's other lines stay.
TEST(FtpCertificates, TheFileRemembersTheServersThatSpokeTls) {
    const std::string other = FingerprintText(std::string(32, '\x11'));
    StringList lines = {"# note", "ftp.exemple.fr 21 " + Expected(), "tls.exemple.fr 990 TLS", "tls.exemple.fr 21 TLS de trop"};
    // A remembered fingerprint also proves that the server spoke TLS, while the line with words
    // after "TLS" counts for nothing.
    EXPECT_TRUE(RememberedTls(lines, "FTP.exemple.fr", 21));
    EXPECT_TRUE(RememberedTls(lines, "tls.exemple.fr", 990));
    EXPECT_FALSE(RememberedTls(lines, "tls.exemple.fr", 21));
    EXPECT_EQ(RememberedFingerprint(lines, "tls.exemple.fr", 990), std::nullopt);

    // A server already known adds no second line, whatever the case of its name.
    EXPECT_EQ(RememberTls(lines, "Tls.Exemple.fr", 990), lines);
    const StringList added = RememberTls(lines, "Nouveau.fr", 21);
    EXPECT_EQ(added, (StringList{lines[0], lines[1], lines[2], lines[3], "nouveau.fr 21 TLS"}));
    // Trusting a certificate later takes the server's TLS line.
    EXPECT_EQ(RememberFingerprint(added, "nouveau.fr", 21, other).back(), "nouveau.fr 21 " + other);
    // The same size shows that the fingerprint replaced the TLS line instead of joining it.
    EXPECT_EQ(RememberFingerprint(added, "nouveau.fr", 21, other).size(), added.size());

    const std::string refusal = DowngradeText("ftp.exemple.fr", 21, "500 Commande inconnue.");
    EXPECT_TRUE(refusal.starts_with("Le serveur ftp.exemple.fr port 21 a déjà accepté le chiffrement et le refuse maintenant\u00A0: ")) << refusal;
    EXPECT_NE(refusal.find("500 Commande inconnue."), std::string::npos);
    EXPECT_NE(refusal.find("FTP Certificats.txt"), std::string::npos);
}

// A NUL byte is a character of its line: the lines after it count, and it stays when written again.
TEST(FtpCertificates, ANulByteHidesNoLineAfterIt) {
    const std::string other = FingerprintText(std::string(32, '\x11'));
    // The length 14 counts UTF-8 bytes, two for each accented letter, and carries the text past
    // its NUL.
    const StringList lines = SplitAllTextLines(std::string("abîmée \0 ici", 14) + "\r\nftp.exemple.fr 21 " + Expected() + "\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(RememberedFingerprint(lines, "ftp.exemple.fr", 21), Expected());
    // Were the second line lost, nothing would be remembered and the verdict would be Ask instead
    // of Changed.
    EXPECT_EQ(JudgeCertificate(false, RememberedFingerprint(lines, "ftp.exemple.fr", 21), other), CertificateVerdict::Changed);
    EXPECT_EQ(RememberTls(lines, "autre.fr", 21).front(), std::string("abîmée \0 ici", 14));
}

TEST(FtpCertificates, Verdicts) {
    const std::string other = FingerprintText(std::string(32, '\x11'));
    EXPECT_EQ(JudgeCertificate(true, std::nullopt, Expected()), CertificateVerdict::Trusted);
    // When the first argument is true, the certificate is accepted even though another fingerprint
    // is remembered.
    EXPECT_EQ(JudgeCertificate(true, other, Expected()), CertificateVerdict::Trusted);
    EXPECT_EQ(JudgeCertificate(false, std::nullopt, Expected()), CertificateVerdict::Ask);
    EXPECT_EQ(JudgeCertificate(false, Expected(), Expected()), CertificateVerdict::Trusted);
    EXPECT_EQ(JudgeCertificate(false, other, Expected()), CertificateVerdict::Changed);
    const std::string warning = ChangedCertificateText("ftp.exemple.fr", 21, other, Expected());
    // Each fingerprint on lines of its own (8 pairs each), which a message box does not cut.
    const StringList lines = SplitTextLines(warning);
    for (const std::string& fingerprint : {other, Expected()}) {
        const auto at = std::find(lines.begin(), lines.end(), "  " + fingerprint.substr(0, 23));
        // Stops the test before the loop indexes past the end: a first row that is not found gives
        // a distance of 0.
        ASSERT_GE(lines.end() - at, 4) << warning;
        // A row of 8 pairs is 23 characters and the colon after it is skipped, so rows start at 0,
        // 24, 48 and 72.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(at[static_cast<long>(i)], "  " + fingerprint.substr(24 * i, 23)) << warning;
    }
    // With 16 pairs a row is 47 characters; the colon at index 47 is dropped and the second row
    // starts at 48.
    EXPECT_EQ(FingerprintLines(Expected(), 16), (StringList{Expected().substr(0, 47), Expected().substr(48)}));
}

}  // namespace
