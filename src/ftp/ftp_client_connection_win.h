// The inside of FtpClient, shared by its own source files and by no other: the connection behind
// the client (its class, the one place where the failures of the network and TLS layers become
// FtpError), and the texts and helpers that more than one of those files uses.
//   ftp_client_win.cpp          the client's public operations, each run through the connection
//   ftp_client_control_win.cpp  the control connection: waits, commands, replies, QUIT
//   ftp_client_connect_win.cpp  connecting: the host's lookup, AUTH TLS, the certificate, the login
//   ftp_client_listing_win.cpp  folders and listings: CWD, PWD, the data connections and their TLS
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftp/ftp_client_win.h"
#include "ftp/ftp_reply.h"
#include "win/socket.h"
#include "win/stream.h"
#include "win/stream_errors.h"

class TlsChannel;

const char* const TimeOutText = "Le serveur ne répond plus (délai dépassé).";
const char* const NotTlsAfterAuthText = "Le serveur ne répond pas en TLS après AUTH TLS.";

// The text of the server's bytes, each name or reply on its own: the bytes themselves when they
// are valid UTF-8, otherwise the bytes read in the ANSI code page (the encoding of Windows-era
// servers), or escaped (EscapedNameOfBytes) when that reading would not give them back. Servers
// that mix both in one listing thus show every name right.
std::string TextOfServerBytes(std::string_view bytes);

// A duration as a message says it: "2 minutes", "60 s", "1,5 s".
std::string DurationText(int milliseconds);

// What a wait for a final reply says when it runs out: no reply within the time-out, or
// preliminary replies (1xx) beyond their limit.
struct ReplyWait {
    std::string noReply;
    std::string tooLong;
};

// The connection that a failure of the network or TLS layers came from.
enum class Link { Control, Data };

// The one place where the failures of the network and TLS layers become the client's: in the
// layer's own words, said of the data connection when they came from there; bytes that are no TLS
// after AUTH TLS in the client's own words. The control connection closed or reset is lost.
[[noreturn]] inline void ThrowClientError(const SocketError& error, Link link) {
    const bool notTls = dynamic_cast<const NotTlsError*>(&error) != nullptr;
    if (link == Link::Data)
        throw FtpError(std::string("Connexion de données : ") + (notTls ? "le serveur ne répond pas en TLS." : error.what()));
    if (notTls) throw FtpError(NotTlsAfterAuthText);
    throw FtpConnectionLost(error.what());
}

// Everything behind the client: the control connection, its reply reader, what the login learnt,
// and the guard against operations started again from a handler that the pump ran.
class FtpClient::Connection {
public:
    explicit Connection(FtpClient& client) : client_(client) {}

    bool IsOpen() const { return control_ && control_->IsOpen() && !abandoned_; }
    const std::string& Encryption() const { return encryption_; }
    const std::string& System() const { return system_; }
    bool MlsdOffered() const { return mlsdOffered_; }
    std::string ConnectedAddress() const { return IsOpen() ? peer_.ExactHostText() : std::string(); }

    template <class Work>
    auto Run(Work work) {
        if (busy_) throw FtpError("Une opération FTP est déjà en cours : attendez qu'elle finisse.");
        busy_ = true;
        abandoned_ = false;
        struct Done {
            Connection& connection;
            ~Done() {
                connection.busy_ = false;
                if (connection.abandoned_) connection.Close();
            }
        } done{*this};
        try {
            return work();
        } catch (const SocketError& e) {
            // A failure of the network or TLS layers leaves no connection that can be trusted.
            Close();
            ThrowClientError(e, Link::Control);
        }
    }

    void Connect();
    void ChangeFolder(const std::string& nameBytes);
    StringList FetchListing(std::string_view verb, std::string_view argument = {});
    StringList FetchListingAt(const std::string& pathBytes);
    void Disconnect() noexcept;

private:
    int TimeoutMs() const { return std::max(client_.timeoutMs, 1); }
    int PreliminaryLimitMs() const { return std::max(client_.preliminaryLimitMs, TimeoutMs()); }
    void Status(const std::string& text) const {
        if (client_.onStatus) client_.onStatus(text);
    }
    void Close() noexcept {
        // Over TLS, close_notify once the server's certificate was accepted; before, nothing more.
        if (control_ && !encryption_.empty()) control_->Close();
        control_.reset();   // a stream closes as it goes
        encryption_.clear();
        reader_ = FtpReplyReader();
    }
    [[noreturn]] void CloseAndThrow(const std::string& message) {
        Close();
        throw FtpError(message);
    }
    // The server closed or reset the control connection, or said it would (421).
    [[noreturn]] void LoseConnection(const std::string& message) {
        Close();
        throw FtpConnectionLost(message);
    }
    void RequireOpen() const {
        if (!IsOpen()) throw FtpError("Le client n'est pas connecté au serveur FTP.");
    }
    // Work on a data connection: a failure of its network or TLS layers closes the connections and
    // is said of the data connection.
    template <class Work>
    auto OnData(Work work) {
        try {
            return work();
        } catch (const SocketError& e) {
            Close();
            ThrowClientError(e, Link::Data);
        }
    }

    // The control connection (ftp_client_control_win.cpp).
    std::function<void()> BetweenWaitSlices();
    std::optional<std::size_t> Wait(const std::vector<HANDLE>& events, const Deadline& deadline);
    void Send(const std::string& text);
    void ReceiveControl(const Deadline& deadline, const std::string& timeOutText);
    bool ReadControlOnce();
    bool TakeControlBytes(Received received, const std::string& bytes);
    FtpReply ReadReply(const Deadline& deadline, const std::string& timeOutText);
    FtpReply ReadFinalReply(const ReplyWait& wait);
    FtpReply Command(std::string_view verb, std::string_view argument = {});
    [[noreturn]] void ServerClosing(const FtpReply& reply);
    std::string ServerText(const FtpReply& reply) const;

    // Connecting (ftp_client_connect_win.cpp).
    std::vector<Address> AddressesToTry(const std::string& host, int port);
    std::vector<Address> LookUp(const std::string& host, int port);
    void ConnectControl(const std::string& host, int port);
    void Login();
    void AskSystem();
    void AskFeatures();
    bool SecureControl();
    void CheckCertificate(const TlsChannel& channel);
    void ProtectData();

    // Folders and listings (ftp_client_listing_win.cpp).
    void SendChangeFolder(const std::string& argument);
    void MoveTo(const std::string& nameBytes);
    const std::string* LoginFolder();
    void GoByNames(const std::string& pathBytes);
    [[noreturn]] void ThrowDataRefusal(const FtpReply& reply);
    Socket OpenPassiveData();
    Socket ListenForData();
    std::optional<Socket> AcceptFromServer(const Socket& listener) const;
    std::unique_ptr<Stream> SecureData(Socket data);
    std::string ReceiveListing(Socket connected, Socket listener);
    Received ReceiveAvailableData(Stream& data, std::string& bytes);

    FtpClient& client_;
    std::unique_ptr<Stream> control_;   // plain, or TLS after AUTH TLS
    std::string encryption_;            // "TLS 1.2", "TLS 1.3", or empty for plain FTP
    std::shared_ptr<TlsCredentials> tlsCredentials_;   // of the control connection and its data connections
    std::string controlSha256_;   // the digest of the control connection's certificate
    Address peer_, local_;
    FtpReplyReader reader_;
    std::string system_;
    bool mlsdOffered_ = false;
    bool asciiType_ = false;   // TYPE A was accepted on this connection: it holds until changed
    bool byPath_ = false;      // the listing under way reaches its folder by path (EPSV first)
    bool epsvRefused_ = false;   // the server answered EPSV with a refusal: PASV from then on
    bool loginFolderAsked_ = false;            // PWD was sent on this connection
    std::optional<std::string> loginFolder_;   // the login folder's full path, when PWD told it
    // The folder the control connection is in, as the names that lead there from the login folder
    // (its server's bytes); nothing when that is not known (after a "CWD" of a full path, or of a
    // name that may go elsewhere). Folders are reached by these names on a server that does not
    // tell its login folder.
    std::optional<std::vector<std::string>> place_;
    bool authReplyAwaited_ = false;    // the reply to AUTH TLS is read: the bytes after it are kept apart
    std::string bytesAfterAuthReply_;
    bool busy_ = false;
    bool abandoned_ = false;   // Disconnect was asked while an operation waited
    // The host name's lookup on a thread of its own, which the connection's destruction joins:
    // a lookup given up on is waited for then, until the system's resolver gives up.
    HostLookup lookup_;
};
