// The control connection's text, both ways: replies read from the bytes the server sends (RFC 959
// framing, with bounds against a hostile server), the data-port replies, and command lines that
// can never carry a second command.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A failure of the FTP client: the server's reply text for a refused command, else the client's
// own French text (host not found, connection refused or closed, time-out, protocol error).
class FtpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A listing over TLS whose data connection ended without the server's close_notify: anyone on the
// way may have cut it, so none of it is taken.
class FtpListingCutError : public FtpError {
public:
    using FtpError::FtpError;
};

// The control connection was closed or reset by the server (or it said 421): the connection is
// gone, and the command under way was not answered.
class FtpConnectionLost : public FtpError {
public:
    using FtpError::FtpError;
};

// The server could not open or refused the data connection of a listing (425, or a passive port
// that cannot be reached): a server that limits its connections, data connections included, says
// so. The control connection still works.
class FtpDataConnectionRefused : public FtpError {
public:
    using FtpError::FtpError;
};

// The message of such a listing: "La liste du dossier « folder » a été coupée avant la fin de la
// connexion chiffrée." (the login folder for an empty path; no folder named for nullptr).
std::string ListingCutText(const std::string* folder);

struct FtpReply {
    int code = 0;
    std::vector<std::string> lines;   // as received, without their line ends

    bool IsPreliminary() const { return code / 100 == 1; }
    bool IsPositive() const { return code / 100 == 2; }
    // The text for the user: every line without its leading code, joined by "\n".
    std::string Text() const;
    // The first line without its code.
    std::string FirstLineText() const;
};

constexpr std::size_t MaxReplyLineBytes = 8 * 1024;
constexpr std::size_t MaxReplyBytes = 64 * 1024;

// Cuts the bytes of the control connection into replies. A line ends at LF (a CR before it is
// dropped). A reply is "ddd text", or "ddd-text", any lines, and a last line that starts with
// the same three digits and a space. Preliminary (1xx) replies come out as replies of their own.
class FtpReplyReader {
public:
    // Takes the bytes as they arrive, in pieces of any size. Throws FtpError on bytes that cannot
    // be a reply (no code, NUL byte, line or reply beyond the bounds); the reader is then of no
    // further use, as the connection has lost its framing.
    void Feed(std::string_view bytes);
    // The same, stopping after the line that completes a final (not 1xx) reply: the count of bytes
    // taken. What follows such a reply (after AUTH TLS, the TLS handshake) is not the reader's.
    std::size_t FeedUntilFinalReply(std::string_view bytes);
    // The oldest complete reply not yet taken.
    std::optional<FtpReply> Next();

private:
    void TakeLine(std::string line);
    void Finish();

    std::string line_;
    FtpReply current_;
    std::size_t currentBytes_ = 0;
    std::deque<FtpReply> complete_;
};

// Whether a FEAT reply (RFC 2389: one feature a line between the first and the last) names MLST
// or MLSD: MLSD comes with the feature MLST (RFC 3659), which some servers name MLSD.
bool FeaturesOfferMlsd(const FtpReply& reply);
// The argument of "OPTS MLST" that turns on the facts an MLSD walk needs (type, size, modify)
// when the MLST feature line of a FEAT reply lists one of them without the "*" of a fact that is
// on: those of the three that it lists, as "type;size;modify;". Empty when all are on already, or
// when the line lists none of them (nothing can turn them on).
std::string MlstFactsToTurnOn(const FtpReply& reply);

// The port of a 227 reply "(h1,h2,h3,h4,p1,p2)" (the parentheses are optional); the address in it
// is not returned, as the data connection goes to the control connection's own peer.
std::optional<int> PassiveReplyPort(const FtpReply& reply);
// The port of a 229 reply "(|||port|)", any delimiter in place of "|".
std::optional<int> ExtendedPassiveReplyPort(const FtpReply& reply);

// "h1,h2,h3,h4,p1,p2" of a PORT command.
std::string PortArgument(const std::array<unsigned char, 4>& address, int port);
// "|1|address|port|" or "|2|address|port|" of an EPRT command.
std::string ExtendedPortArgument(bool ipv6, std::string_view address, int port);

bool HoldsLineBreakOrNul(std::string_view text);
// "VERB" or "VERB argument" followed by CR LF. Throws FtpError when the argument holds CR, LF or
// NUL, which would end the command early and let the rest pass as a command of its own.
std::string FtpCommandLine(std::string_view verb, std::string_view argument = {});
