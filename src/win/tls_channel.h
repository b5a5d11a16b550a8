// TLS over a stream of ours with Windows' own SChannel (SSPI, secur32): the client's handshake,
// records encrypted and decrypted, the server's certificate handed over for the caller to check
// (SChannel is asked not to check it: see tls_certificate.h), close_notify both ways.
#pragma once

#define SECURITY_WIN32
#include "win/stream.h"

#include <security.h>
#include <schannel.h>
#include <wincrypt.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "win/stream_errors.h"   // TlsError, NotTlsError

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

// A TLS connection over a connected stream (the transport, most often a SocketStream), itself a
// Stream once the handshake is done: what it sends is encrypted, what it receives decrypted.
class TlsChannel final : public Stream {
public:
    // serverName: the host name the client connects to, sent to the server (SNI). The credentials
    // outlive the channel.
    TlsChannel(TlsCredentials& credentials, std::string serverName, std::unique_ptr<Stream> transport);
    ~TlsChannel() override;
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // Runs the client's handshake on the transport, waiting as WaitForEvents does; the whole
    // handshake ends by the deadline. Asks for TLS 1.2 and 1.3 where the system offers 1.3, and
    // refuses anything older than 1.2. Throws TlsError (refusal, time-out, connection closed),
    // NotTlsError at once when the first bytes received are no TLS record, and what betweenSlices
    // throws. Records that came along are read at the next read (EventTaken says so).
    void Handshake(const Deadline& deadline, const std::function<void()>& betweenSlices);

    // The bytes in records, sent whole (see Stream). Throws TlsError when they cannot be encrypted.
    Sent SendAll(std::string_view bytes, const Deadline& deadline, const std::function<void()>& betweenSlices) override;
    // One read of the transport, then every complete record decrypted into `into`: Bytes, Nothing,
    // End when the server sent close_notify or closed the connection between two records
    // (EndConfirmed tells which), Failure when the connection broke or ended inside a record.
    // Throws TlsError when the server asks for a renegotiation or sends a record that does not
    // decrypt.
    Received ReceiveNow(std::string& into) override;
    // Whether the server ended its side with close_notify.
    bool EndConfirmed() const override { return closed_; }
    HANDLE Event() const override { return transport_->Event(); }
    bool EventTaken() const override { return recordsMayWait_ || transport_->EventTaken(); }
    bool IsOpen() const override { return transport_->IsOpen(); }
    // Sends close_notify as far as the transport takes it at once, then closes it.
    void Close() noexcept override;

    // The server's certificate (with the intermediate certificates it sent in its store), after
    // the handshake; owned by the channel.
    PCCERT_CONTEXT ServerCertificate() const { return certificate_; }
    // "TLS 1.2" or "TLS 1.3", after the handshake.
    std::string ProtocolName() const;

private:
    std::string Encrypt(std::string_view plain);
    void SendToken(SecBuffer& token, const Deadline& deadline, const std::function<void()>& betweenSlices);
    void ReadMore(const Deadline& deadline, const std::function<void()>& betweenSlices);
    void KeepExtra(const SecBuffer& extra);
    void AfterHandshake();
    void DecryptRecords(std::string& into);
    void SendCloseNotify() noexcept;

    CredHandle* credentials_;
    std::wstring serverName_;
    std::unique_ptr<Stream> transport_;
    CtxtHandle context_{};
    bool haveContext_ = false;
    SecPkgContext_StreamSizes sizes_{};
    DWORD protocol_ = 0;
    PCCERT_CONTEXT certificate_ = nullptr;
    std::string encrypted_;   // received bytes not decrypted yet
    bool recordsMayWait_ = false;   // the handshake may have left records in encrypted_
    bool closed_ = false;     // close_notify came
};
