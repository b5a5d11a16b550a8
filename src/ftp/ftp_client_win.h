// Our FTP client (RFC 959) over Winsock 2: one control connection, passive or active data
// connections, "LIST" listings, "MLSD" (RFC 3659) listings where asked and offered, explicit TLS on
// both (RFC 4217) with Windows' own SChannel. Every wait keeps the window alive through the pump.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "ftp/ftp_reply.h"   // FtpError
#include "ftp/ftp_session.h"
#include "ftp/ftp_settings.h"   // FtpSettings, FtpTls, PlainFtpWarning
#include "listing/listing_state.h"
#include "win/tls_certificate.h"

class TlsCredentials;

// A certificate that the system does not trust, as the client asks about it.
struct FtpServerCertificate {
    std::string host;
    int port = 21;
    CertificateFacts facts;
    std::string fingerprint;   // "AB:CD:…", the SHA-256 of the encoded certificate
};

// A server that completed TLS before and now refuses AUTH TLS.
class FtpDowngradeError : public FtpError {
public:
    using FtpError::FtpError;
};

// The server refused the user name or the password; the message is the server's own text.
class FtpLoginRefused : public FtpError {
public:
    using FtpError::FtpError;
};

class FtpClient : public FtpSession {
public:
    FtpClient();
    ~FtpClient() override;
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    FtpSettings settings;
    // When set, a numeric address (as ConnectedAddress gives it) that Connect reaches instead of
    // looking settings.host up, as connections after the first to one server do; settings.host
    // stays the name that TLS asks for and that the certificate must bear. Empty by default.
    std::string address;
    // Status texts (resolving, connecting, connected, logged in, transfer starting, transfer
    // complete or aborted, disconnecting, disconnected); never holds the password.
    std::function<void(const std::string& text)> onStatus;
    // Runs while the client waits for the network, so that the window stays alive: every 15 ms
    // of the wait. An operation started again from a handler it runs fails with FtpError;
    // Disconnect from such a handler makes the waiting operation fail with FtpError and close the
    // connection.
    std::function<void()> pump;
    // Runs when the server refuses AUTH TLS and the connection goes on in plain FTP (FtpTls::Try),
    // with PlainFtpWarning, before the user name is sent.
    std::function<void(const std::string& warning)> onPlainFtp;
    // Asked when the system does not trust the server's certificate: true goes on with it. Without
    // it, or on false, the connection ends with an FtpError; what it throws ends it too.
    std::function<bool(const FtpServerCertificate& certificate)> trustCertificate;
    // Runs once the control connection's TLS is established and its certificate accepted, before
    // the user name is sent: the host and port are to be remembered as speaking TLS.
    std::function<void()> onTlsEstablished;
    // The bounds of every wait, in milliseconds (tests shorten them):
    // - connecting, the TLS handshake as a whole, and each reply after its command: timeoutMs;
    // - preliminary replies (1xx) extend the wait for the final one, each by timeoutMs, up to
    //   preliminaryLimitMs after the command (or the connection, for the greeting) in all;
    // - a listing's data connection: timeoutMs without a byte, or less than slowDataMinBytes in
    //   any slowDataWindowMs, and the listing is abandoned.
    int timeoutMs = 30000;
    int preliminaryLimitMs = 120000;
    int slowDataWindowMs = 60000;
    std::size_t slowDataMinBytes = 1024;
    // The SChannel credentials of the TLS connections; clients of one server may share one set
    // (set it before Connect), so that the system can resume their sessions. Made at the first TLS
    // connection when not set.
    std::shared_ptr<TlsCredentials> tlsCredentials;

    // Connects, secures the connection as settings.tls says (AUTH TLS, the handshake, the
    // certificate's check; after the login PBSZ 0 and PROT P, so that every data connection is
    // TLS too, with the control connection's certificate), logs in (USER, PASS) and asks the
    // system type (SYST). Throws FtpError and leaves the client disconnected on any failure
    // (FtpConnectionLost when the server closes the connection or says 421). The user name and
    // the password go in the ANSI code page, or in UTF-8 when a character of theirs cannot be
    // written in it.
    // The server is reached at `address` when set; otherwise a numeric settings.host is read at
    // once, and a host name is looked up on a thread of the client's own while the wait pumps
    // (the time-out and Disconnect from the pump end that wait). A lookup cannot be cancelled:
    // one given up on runs to its end, and is waited for by the next Connect (within its
    // time-out) or by the destructor, which may thus wait until the system's resolver gives up.
    void Connect();
    // The first line of the SYST reply without its code, or "Unknown" when the reply was 500.
    // Reply texts, this one and the messages of refusals, are decoded each on its own as
    // DecodeName does.
    std::string SystemDescription() const;
    // Sends the bytes as they are. Names holding CR, LF or NUL are refused with an FtpError naming
    // them, never sent.
    void ChangeFolder(const std::string& nameBytes) override;
    // The lines as the server's bytes (a NUL byte is kept as a character of its line). Throws
    // FtpError: FtpConnectionLost when the server closed or reset the control connection or said
    // 421 (the client is then disconnected); FtpDataConnectionRefused when the data connection
    // could not be had (a 425 reply to the data command or to the listing, a passive port that
    // refuses, cannot be reached or does not answer in time), the control connection still
    // connected; over TLS, FtpListingCutError for a data connection that ends without the
    // server's close_notify; a plain FtpError for the rest (time-outs, which disconnect, and
    // other refusals).
    StringList FetchListing() override;
    // Whether the FEAT reply of this connection named MLST or MLSD; false when settings.mlsd was
    // not set (FEAT is then never sent).
    bool OffersMlsd() const override;
    // As FetchListing, with "MLSD"; throws FtpError when the server does not offer it.
    StringList FetchMlsdListing() override;
    // The listing of the folder at pathBytes (below the login folder, "/" between the server's
    // bytes of its names; empty for the login folder) in the fewest round trips, whatever the
    // current folder: "MLSD path" where MLSD is offered (the current folder never changes), else
    // "CWD" of its full path (the login folder's, from PWD once, and pathBytes) then "LIST". A
    // server that does not tell its login folder (PWD refused, or a reply without a path) is
    // moved name by name instead, from the folder the connection is in: "CWD .." up to the folder
    // both paths share, then "CWD name" down; a refused step leaves the connection where it got
    // to, which the next call starts from. The data connection by EPSV, or PASV when the server
    // refuses EPSV (active mode as usual). Fails as FetchListing does, or with the server's text
    // when the folder cannot be reached.
    StringList FetchListingAt(const std::string& pathBytes);
    std::string DecodeName(std::string_view bytes) const override;
    bool IsConnected() const;
    // The numeric address of the server that the connection reached ("192.0.2.7", "2001:db8::7",
    // "fe80::1%3"), to set as `address` of further clients; empty when not connected.
    std::string ConnectedAddress() const;
    // The connection is TLS ("TLS 1.2", "TLS 1.3"), or empty for plain FTP.
    std::string Encryption() const;
    // Sends QUIT when connected, then closes; nothing when closed already. Never throws.
    void Disconnect();

private:
    class Connection;
    std::unique_ptr<Connection> connection_;
};
