// TLS over one of our sockets with Windows' own SChannel (SSPI, secur32): the client's handshake,
// records encrypted and decrypted, the server's certificate handed over for the caller to check
// (SChannel is asked not to check it: see tls_certificate.h), close_notify both ways.
#pragma once

#define SECURITY_WIN32
#include "win/socket.h"

#include <security.h>
#include <schannel.h>
#include <wincrypt.h>

#include <functional>
#include <string>
#include <string_view>

// A failure of the TLS layer, with a French message; a SocketError, so that clients pass it on
// like the network's other failures.
class TlsError : public SocketError {
public:
    using SocketError::SocketError;
};

// The peer answered the handshake with bytes that are no TLS record (an HTTP reply, a text, garbage).
class NotTlsError : public TlsError {
public:
    using TlsError::TlsError;
};

// The client's SChannel credentials: TLS 1.3 where the system offers it, else 1.2 alone (Wine 8
// refuses credentials that name 1.3), the certificate left to the caller. One set serves every
// connection to a server: acquiring them costs, and the system keeps its TLS sessions per set, so
// that a data connection can resume the control connection's session where the system can.
class TlsCredentials {
public:
    // Throws TlsError when the system has no TLS.
    TlsCredentials();
    ~TlsCredentials();
    TlsCredentials(const TlsCredentials&) = delete;
    TlsCredentials& operator=(const TlsCredentials&) = delete;
    CredHandle* Handle() { return &handle_; }

private:
    CredHandle handle_{};
};

class TlsChannel {
public:
    // serverName: the host name the client connects to, sent to the server (SNI). The credentials
    // outlive the channel.
    TlsChannel(TlsCredentials& credentials, std::string serverName);
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // Runs the client's handshake on the connected socket, waiting as WaitForEvents does; the
    // whole handshake ends by the deadline. Asks for TLS 1.2 and 1.3 where the system offers 1.3,
    // and refuses anything older than 1.2. Throws TlsError (refusal, time-out, connection closed),
    // NotTlsError at once when the first bytes received are no TLS record, and what betweenSlices
    // throws. The socket's event may have been taken by the wait: read the socket once afterwards.
    void Handshake(const Socket& socket, const Deadline& deadline, const std::function<void()>& betweenSlices);

    // The records that carry these bytes, ready to send.
    std::string Encrypt(std::string_view plain);

    // One non-blocking read of the socket, then every complete record decrypted into `into`:
    // Bytes, Nothing, End when the server sent close_notify or closed the connection between two
    // records (CloseNotifyReceived tells which), Failure when the connection broke or ended
    // inside a record. Throws TlsError when the server asks for a renegotiation or sends a record
    // that does not decrypt.
    Received Receive(const Socket& socket, std::string& into);
    // Whether the server ended its side with close_notify: without it, an end of the connection
    // may be anyone's cut of the stream.
    bool CloseNotifyReceived() const { return closed_; }

    // Sends close_notify as far as the socket takes it at once; never throws.
    void SendCloseNotify(const Socket& socket) noexcept;

    // The server's certificate (with the intermediate certificates it sent in its store), after
    // the handshake; owned by the channel.
    PCCERT_CONTEXT ServerCertificate() const { return certificate_; }
    // "TLS 1.2" or "TLS 1.3", after the handshake.
    std::string ProtocolName() const;

private:
    void SendAll(const Socket& socket, std::string_view bytes, const Deadline& deadline,
                 const std::function<void()>& betweenSlices);
    void ReadMore(const Socket& socket, const Deadline& deadline, const std::function<void()>& betweenSlices);
    void SendToken(const Socket& socket, SecBuffer& token, const Deadline& deadline,
                   const std::function<void()>& betweenSlices);
    void KeepExtra(const SecBuffer& extra);
    void AfterHandshake();
    void DecryptRecords(const Socket& socket, std::string& into);

    CredHandle* credentials_;
    std::wstring serverName_;
    CtxtHandle context_{};
    bool haveContext_ = false;
    SecPkgContext_StreamSizes sizes_{};
    DWORD protocol_ = 0;
    PCCERT_CONTEXT certificate_ = nullptr;
    std::string encrypted_;   // received bytes not decrypted yet
    bool closed_ = false;     // close_notify came
};
