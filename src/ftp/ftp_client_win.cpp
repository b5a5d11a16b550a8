#include "ftp/ftp_client_win.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "ftp/ftp_certificates.h"
#include "ftp/ftp_server_paths.h"
#include "text/utf8.h"
#include "win/handles.h"
#include "win/socket.h"
#include "win/stream.h"
#include "win/system_error.h"
#include "win/text_encoding.h"
#include "win/tls_channel.h"

namespace {

constexpr std::size_t MaxListingBytes = 256u * 1024 * 1024;
constexpr int QuitReplyWaitMs = 1000;

const char* const TimeOutText = "Le serveur ne répond plus (délai dépassé).";
const char* const NotTlsAfterAuthText = "Le serveur ne répond pas en TLS après AUTH TLS.";
const char* const ClosedByServerText = "La connexion a été fermée par le serveur.";
const char* const DataCutText = "La connexion de données a été coupée avant la fin de la liste.";
const char* const OtherDataCertificateText =
    "Le certificat de la connexion de données n'est pas celui de la connexion de commande : quelqu'un intercepte "
    "peut-être la connexion. La liste est abandonnée.";

// The text of the server's bytes, each name or reply on its own: the bytes themselves when they
// are valid UTF-8, otherwise the bytes read in the ANSI code page (the encoding of Windows-era
// servers). Servers that mix both in one listing thus show every name right.
std::string TextOfServerBytes(std::string_view bytes) {
    return IsValidUtf8(bytes) ? std::string(bytes) : AnsiToUtf8(bytes);
}

// A user name or password as the server most likely stored it: in the ANSI code page, like the
// names of Windows-era servers, unless a character cannot be written in it; then in UTF-8.
std::string LoginBytes(const std::string& text) {
    std::string ansi;
    return Utf8ToAnsi(text, ansi) ? ansi : text;
}

// A duration as a message says it: "2 minutes", "60 s", "1,5 s".
std::string DurationText(int milliseconds) {
    if (milliseconds % 60000 == 0) return std::to_string(milliseconds / 60000) + (milliseconds == 60000 ? " minute" : " minutes");
    if (milliseconds % 1000 == 0) return std::to_string(milliseconds / 1000) + " s";
    return std::to_string(milliseconds / 1000) + "," + std::to_string(milliseconds % 1000 / 100) + " s";
}

// What a wait for a final reply says when it runs out: no reply within the time-out, or
// preliminary replies (1xx) beyond their limit.
struct ReplyWait {
    std::string noReply;
    std::string tooLong;
};

ReplyWait CommandWait(std::string_view verb, int preliminaryLimitMs) {
    const std::string command(verb);
    return {"Le serveur ne répond pas à la commande " + command + " (délai dépassé).",
            "Le serveur fait attendre sa réponse à la commande " + command + " depuis plus de " +
                DurationText(preliminaryLimitMs) + " (réponses d'attente 1xx) : la connexion est abandonnée."};
}

ReplyWait GreetingWait(int preliminaryLimitMs) {
    return {"Le serveur n'envoie pas son message d'accueil (délai dépassé).",
            "Le serveur fait attendre son message d'accueil depuis plus de " + DurationText(preliminaryLimitMs) +
                " (réponses d'attente 1xx) : la connexion est abandonnée."};
}

// The connection that a failure of the network or TLS layers came from.
enum class Link { Control, Data };

// The one place where the failures of the network and TLS layers become the client's: in the
// layer's own words, said of the data connection when they came from there; bytes that are no TLS
// after AUTH TLS in the client's own words.
FtpError ClientError(const SocketError& error, Link link) {
    const bool notTls = dynamic_cast<const NotTlsError*>(&error) != nullptr;
    if (link == Link::Data)
        return FtpError(std::string("Connexion de données : ") + (notTls ? "le serveur ne répond pas en TLS." : error.what()));
    return FtpError(notTls ? NotTlsAfterAuthText : error.what());
}

// A name as a message can show it: line breaks and NUL written out.
std::string Shown(const std::string& name) {
    std::string shown;
    for (const char c : name) {
        if (c == '\r') shown += "\\r";
        else if (c == '\n') shown += "\\n";
        else if (c == '\0') shown += "\\0";
        else shown += c;
    }
    return shown;
}

}  // namespace

// Everything behind the client: the control connection, its reply reader, what the login learnt,
// and the guard against operations started again from a handler that the pump ran.
class FtpClient::Connection {
public:
    explicit Connection(FtpClient& client) : client_(client) {}

    bool IsOpen() const { return control_ && control_->IsOpen() && !abandoned_; }
    const std::string& Encryption() const { return encryption_; }
    const std::string& System() const { return system_; }
    bool MlsdOffered() const { return mlsdOffered_; }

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
            throw ClientError(e, Link::Control);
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
            throw ClientError(e, Link::Data);
        }
    }

    std::function<void()> BetweenWaitSlices();
    std::optional<std::size_t> Wait(const std::vector<HANDLE>& events, const Deadline& deadline);
    std::vector<Address> LookUp(const std::string& host, int port);
    void ConnectControl(const std::string& host, int port);
    void Login();
    void AskSystem();
    void AskFeatures();
    bool SecureControl();
    void CheckCertificate(const TlsChannel& channel);
    void ProtectData();
    std::unique_ptr<Stream> SecureData(Socket data);

    void Send(const std::string& text);
    void ReceiveControl(const Deadline& deadline, const std::string& timeOutText);
    bool ReadControlOnce();
    bool TakeControlBytes(Received received, const std::string& bytes);
    FtpReply ReadReply(const Deadline& deadline, const std::string& timeOutText);
    FtpReply ReadFinalReply(const ReplyWait& wait);
    FtpReply Command(std::string_view verb, std::string_view argument = {});
    [[noreturn]] void ServerClosing(const FtpReply& reply);
    std::string ServerText(const FtpReply& reply) const;

    Socket OpenPassiveData();
    const std::string& LoginFolder();
    Socket ListenForData();
    std::optional<Socket> AcceptFromServer(const Socket& listener) const;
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
    std::optional<std::string> loginFolder_;   // the login folder's full path, from PWD
    bool authReplyAwaited_ = false;    // the reply to AUTH TLS is read: the bytes after it are kept apart
    std::string bytesAfterAuthReply_;
    bool busy_ = false;
    bool abandoned_ = false;   // Disconnect was asked while an operation waited
};

// What runs between the slices of a wait: the client's pump, after which an operation that
// Disconnect abandoned ends. Nothing without a pump: the wait then goes in one piece.
std::function<void()> FtpClient::Connection::BetweenWaitSlices() {
    if (!client_.pump) return nullptr;
    return [this] {
        if (client_.pump) client_.pump();
        if (abandoned_) throw FtpError("L'opération a été interrompue : la connexion est fermée.");
    };
}

// Waits for one of the events until the deadline, letting the window live meanwhile: the index
// of the event seen (which the wait has reset), or nothing at the deadline.
std::optional<std::size_t> FtpClient::Connection::Wait(const std::vector<HANDLE>& events, const Deadline& deadline) {
    return WaitForEvents(events, deadline, BetweenWaitSlices());
}

void FtpClient::Connection::Connect() {
    Close();
    const FtpSettings& settings = client_.settings;
    if (settings.port < 1 || settings.port > 65535)
        throw FtpError("Port incorrect : " + std::to_string(settings.port) + " (il doit aller de 1 à 65535).");
    if (settings.host.empty()) throw FtpError("Aucun hôte n'est indiqué.");
    if (HoldsLineBreakOrNul(settings.username))
        throw FtpError("Le nom d'utilisateur contient un saut de ligne ou un caractère nul : il ne peut pas être envoyé au serveur.");
    if (HoldsLineBreakOrNul(settings.password))
        throw FtpError("Le mot de passe contient un saut de ligne ou un caractère nul : il ne peut pas être envoyé au serveur.");
    StartWinsockOnce();
    asciiType_ = false;
    epsvRefused_ = false;
    loginFolder_.reset();
    system_.clear();
    mlsdOffered_ = false;
    ConnectControl(settings.host, settings.port);
    try {
        FtpReply greeting = ReadFinalReply(GreetingWait(PreliminaryLimitMs()));   // "120 ready in n minutes" comes first on some servers
        if (greeting.code != 220) CloseAndThrow(ServerText(greeting));
        const bool secured = SecureControl();
        Login();
        if (secured) ProtectData();
        AskSystem();
        if (settings.mlsd) AskFeatures();
    } catch (...) {
        Close();
        throw;
    }
}

// The name is looked up on a thread of its own while the window lives: a slow name server must
// not freeze it. A lookup left behind (time-out, disconnection) ends alone, on its own data.
std::vector<Address> FtpClient::Connection::LookUp(const std::string& host, int port) {
    struct Lookup {
        UniqueHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        std::vector<Address> addresses;
        std::string error;
    };
    const auto lookup = std::make_shared<Lookup>();
    if (!lookup->done) return Resolve(host, port);
    std::thread([lookup, host, port] {
        try {
            lookup->addresses = Resolve(host, port);
        } catch (const SocketError& e) {
            lookup->error = e.what();
        } catch (...) {
            lookup->error = "Hôte introuvable : " + host;
        }
        SetEvent(lookup->done.Get());
    }).detach();
    if (!Wait({lookup->done.Get()}, Deadline(TimeoutMs())))
        throw FtpError("La recherche de l'hôte « " + host + " » n'aboutit pas (délai dépassé).");
    if (!lookup->error.empty()) throw FtpError(lookup->error);
    return lookup->addresses;
}

void FtpClient::Connection::ConnectControl(const std::string& host, int port) {
    Status("Recherche de l'hôte « " + host + " »…");
    const std::vector<Address> addresses = LookUp(host, port);
    int error = 0;
    for (const Address& address : addresses) {
        Status("Connexion à " + address.HostText() + " port " + std::to_string(port) + "…");
        if (std::optional<Socket> socket = ConnectTo(address, FD_READ | FD_WRITE | FD_CLOSE, Deadline(TimeoutMs()), BetweenWaitSlices(), error)) {
            peer_ = AddressOf(socket->Handle(), End::Peer);
            local_ = AddressOf(socket->Handle(), End::Local);
            control_ = std::make_unique<SocketStream>(std::move(*socket));   // the greeting may have come with the connection
            Status("Connecté.");
            return;
        }
    }
    const std::string where = host + " port " + std::to_string(port);
    if (error == WSAECONNREFUSED) throw FtpError("Connexion refusée par " + where + ".");
    if (error == WSAETIMEDOUT) throw FtpError(TimeOutText);
    throw FtpError("Connexion impossible à " + where + " : " + SystemErrorText(static_cast<unsigned long>(error)));
}

// AUTH TLS and the handshake, as settings.tls says: true when the connection is now TLS.
bool FtpClient::Connection::SecureControl() {
    const FtpSettings& settings = client_.settings;
    if (settings.tls == FtpTls::Off) return false;
    authReplyAwaited_ = true;
    bytesAfterAuthReply_.clear();
    FtpReply reply;
    try {
        reply = Command("AUTH", "TLS");
    } catch (...) {
        authReplyAwaited_ = false;
        throw;
    }
    authReplyAwaited_ = false;
    if (reply.code == 234 && !bytesAfterAuthReply_.empty()) CloseAndThrow(NotTlsAfterAuthText);
    if (reply.code != 234 && !bytesAfterAuthReply_.empty()) {
        // Still plain FTP: what followed the refusal is the start of the next replies.
        try {
            reader_.Feed(bytesAfterAuthReply_);
        } catch (const FtpError&) {
            Close();
            throw;
        }
    }
    if (reply.code != 234) {
        if (settings.tlsSpokenBefore) {
            Close();
            throw FtpDowngradeError(DowngradeText(settings.host, settings.port, ServerText(reply)));
        }
        if (settings.tls == FtpTls::Require)
            CloseAndThrow("Ce serveur refuse le chiffrement (AUTH TLS) : la connexion est abandonnée, rien n'a été envoyé en clair. "
                          "Réponse du serveur : " + ServerText(reply));
        Status(PlainFtpWarning);
        if (client_.onPlainFtp) client_.onPlainFtp(PlainFtpWarning);
        return false;
    }
    reader_ = FtpReplyReader();   // nothing said in clear before the handshake counts after it
    if (!client_.tlsCredentials) client_.tlsCredentials = std::make_shared<TlsCredentials>();
    tlsCredentials_ = client_.tlsCredentials;
    auto channel = std::make_unique<TlsChannel>(*tlsCredentials_, settings.host, std::move(control_));
    TlsChannel& tls = *channel;
    control_ = std::move(channel);   // closed without close_notify until its certificate is accepted (see Close)
    tls.Handshake(Deadline(TimeoutMs()), BetweenWaitSlices());
    CheckCertificate(tls);
    controlSha256_ = CertificateSha256(tls.ServerCertificate());
    encryption_ = tls.ProtocolName();
    Status("Connexion chiffrée (" + encryption_ + ").");
    if (client_.onTlsEstablished) client_.onTlsEstablished();
    return true;
}

// The system's verdict on the certificate; one it does not trust goes to the user's judgement.
void FtpClient::Connection::CheckCertificate(const TlsChannel& channel) {
    const FtpSettings& settings = client_.settings;
    FtpServerCertificate certificate{settings.host, settings.port, ExamineCertificate(channel.ServerCertificate(), settings.host), {}};
    if (certificate.facts.problem.empty()) return;
    certificate.fingerprint = FingerprintText(certificate.facts.sha256);
    if (client_.trustCertificate && client_.trustCertificate(certificate)) return;
    CloseAndThrow("Le certificat du serveur n'est pas digne de confiance : " + certificate.facts.problem +
                  ". La connexion est abandonnée.\r\nEmpreinte SHA-256 : " + certificate.fingerprint);
}

// Every data connection TLS too: without it the listings would travel in clear.
void FtpClient::Connection::ProtectData() {
    const FtpReply size = Command("PBSZ", "0");
    if (size.IsPositive()) {
        const FtpReply protection = Command("PROT", "P");
        if (protection.IsPositive()) return;
        CloseAndThrow("Le serveur refuse de chiffrer les connexions de données (PROT P) : " + ServerText(protection));
    }
    CloseAndThrow("Le serveur refuse de chiffrer les connexions de données (PBSZ 0) : " + ServerText(size));
}

// The data connection's handshake, and its certificate, which must be the control connection's.
std::unique_ptr<Stream> FtpClient::Connection::SecureData(Socket data) {
    return OnData([&]() -> std::unique_ptr<Stream> {
        auto channel = std::make_unique<TlsChannel>(*tlsCredentials_, client_.settings.host, std::make_unique<SocketStream>(std::move(data)));
        channel->Handshake(Deadline(TimeoutMs()), BetweenWaitSlices());
        if (CertificateSha256(channel->ServerCertificate()) != controlSha256_) CloseAndThrow(OtherDataCertificateText);
        return channel;
    });
}

void FtpClient::Connection::Login() {
    const FtpSettings& settings = client_.settings;
    FtpReply reply = Command("USER", LoginBytes(settings.username));
    if (reply.code == 331) reply = Command("PASS", LoginBytes(settings.password));
    if (reply.code == 332)
        CloseAndThrow("Le serveur demande un compte (commande ACCT), ce que ce programme ne sait pas donner.");
    if (reply.code != 230 && reply.code != 202) {
        Close();
        throw FtpLoginRefused(ServerText(reply));
    }
    Status("Identifié.");
}

void FtpClient::Connection::AskSystem() {
    const FtpReply reply = Command("SYST");
    system_ = reply.IsPositive() ? TextOfServerBytes(reply.FirstLineText()) : "Unknown";
}

void FtpClient::Connection::AskFeatures() {
    const FtpReply reply = Command("FEAT");
    mlsdOffered_ = reply.IsPositive() && FeaturesOfferMlsd(reply);
    // A refusal leaves the facts as they were: a line without them then fails with its message.
    if (const std::string facts = mlsdOffered_ ? MlstFactsToTurnOn(reply) : ""; !facts.empty()) Command("OPTS", "MLST " + facts);
}

void FtpClient::Connection::Send(const std::string& text) {
    switch (control_->SendAll(text, Deadline(TimeoutMs()), BetweenWaitSlices())) {
        case Sent::All: return;
        case Sent::Broken: CloseAndThrow(ClosedByServerText);
        case Sent::TimedOut: CloseAndThrow(TimeOutText);
    }
}

// One read of the control connection into the reply reader; false when nothing was there.
bool FtpClient::Connection::ReadControlOnce() {
    std::string bytes;
    const Received received = control_->ReceiveNow(bytes);
    return TakeControlBytes(received, bytes);
}

// The bytes of one read of the control connection into the reply reader; false when none came.
bool FtpClient::Connection::TakeControlBytes(Received received, const std::string& bytes) {
    switch (received) {
        case Received::Nothing: return false;
        case Received::End:
        case Received::Failure: CloseAndThrow(ClosedByServerText);
        case Received::Bytes: break;
    }
    try {
        if (authReplyAwaited_) {
            // A TLS server speaks only once it has the client's hello: what came with the reply to
            // AUTH TLS is no TLS.
            const std::size_t taken = reader_.FeedUntilFinalReply(bytes);
            bytesAfterAuthReply_ += bytes.substr(taken);
        } else {
            reader_.Feed(bytes);
        }
    } catch (const FtpError&) {
        Close();
        throw;
    }
    return true;
}

void FtpClient::Connection::ReceiveControl(const Deadline& deadline, const std::string& timeOutText) {
    std::string bytes;
    const Received received = control_->ReceiveSome(bytes, deadline, BetweenWaitSlices());
    if (received == Received::Nothing) CloseAndThrow(timeOutText);
    TakeControlBytes(received, bytes);
}

FtpReply FtpClient::Connection::ReadReply(const Deadline& deadline, const std::string& timeOutText) {
    for (;;) {
        if (std::optional<FtpReply> reply = reader_.Next()) {
            if (reply->code == 421) ServerClosing(*reply);
            return std::move(*reply);
        }
        ReceiveControl(deadline, timeOutText);
    }
}

// The final reply within the time-out; each preliminary reply gives the time-out again, never
// beyond the limit of preliminary replies, so that a server cannot keep the client waiting for
// ever with them.
FtpReply FtpClient::Connection::ReadFinalReply(const ReplyWait& wait) {
    const Deadline limit(PreliminaryLimitMs());
    Deadline deadline(TimeoutMs());
    const std::string* timeOutText = &wait.noReply;
    for (;;) {
        FtpReply reply = ReadReply(deadline, *timeOutText);
        if (!reply.IsPreliminary()) return reply;
        if (limit.Remaining() == 0) CloseAndThrow(wait.tooLong);
        if (limit.Remaining() < static_cast<DWORD>(TimeoutMs())) timeOutText = &wait.tooLong;
        deadline = limit.Within(TimeoutMs());
    }
}

FtpReply FtpClient::Connection::Command(std::string_view verb, std::string_view argument) {
    Send(FtpCommandLine(verb, argument));
    return ReadFinalReply(CommandWait(verb, PreliminaryLimitMs()));
}

void FtpClient::Connection::ServerClosing(const FtpReply& reply) { CloseAndThrow(ServerText(reply)); }

std::string FtpClient::Connection::ServerText(const FtpReply& reply) const {
    std::string text = TextOfServerBytes(reply.Text());
    if (text.find_first_not_of(" \t\n") == std::string::npos)
        text = "Le serveur a répondu " + std::to_string(reply.code) + " sans explication.";
    return text;
}

void FtpClient::Connection::ChangeFolder(const std::string& nameBytes) {
    RequireOpen();
    if (HoldsLineBreakOrNul(nameBytes))
        throw FtpError("Le nom de dossier « " + Shown(TextOfServerBytes(nameBytes)) +
                       " » contient un saut de ligne ou un caractère nul : il ne peut pas être envoyé au serveur.");
    const FtpReply reply = Command("CWD", nameBytes);
    if (reply.code != 200 && reply.code != 250) throw FtpError(ServerText(reply));
}

// The login folder's full path, asked once per connection.
const std::string& FtpClient::Connection::LoginFolder() {
    if (!loginFolder_) {
        const FtpReply reply = Command("PWD");
        if (!reply.IsPositive()) throw FtpError(ServerText(reply));
        const std::optional<std::string> folder = WorkingFolderOfReply(reply);
        if (!folder) throw FtpError("Réponse du serveur incorrecte à la demande du dossier courant (PWD) : " + ServerText(reply));
        loginFolder_ = *folder;
    }
    return *loginFolder_;
}

StringList FtpClient::Connection::FetchListingAt(const std::string& pathBytes) {
    RequireOpen();
    if (HoldsLineBreakOrNul(pathBytes))
        throw FtpError("Le chemin « " + Shown(TextOfServerBytes(pathBytes)) +
                       " » contient un saut de ligne ou un caractère nul : il ne peut pas être envoyé au serveur.");
    byPath_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{byPath_};
    // MLSD takes a path relative to the current folder, which stays the login folder.
    if (mlsdOffered_) return FetchListing("MLSD", pathBytes);
    const FtpReply reply = Command("CWD", ServerPathBelow(LoginFolder(), pathBytes));
    if (reply.code != 200 && reply.code != 250) throw FtpError(ServerText(reply));
    return FetchListing("LIST");
}

// verb: "LIST" or "MLSD"; argument: the folder, or nothing for the current one.
StringList FtpClient::Connection::FetchListing(std::string_view verb, std::string_view argument) {
    RequireOpen();
    if (!asciiType_) {
        const FtpReply type = Command("TYPE", "A");
        if (!type.IsPositive()) throw FtpError(ServerText(type));
        asciiType_ = true;
    }
    Socket data, listener;
    if (client_.settings.passive)
        data = OpenPassiveData();
    else
        listener = ListenForData();
    Send(FtpCommandLine(verb, argument));
    Status("Début du transfert.");
    std::string bytes;
    try {
        bytes = ReceiveListing(std::move(data), std::move(listener));
    } catch (...) {
        Status("Transfert interrompu.");
        throw;
    }
    Status("Transfert terminé.");
    // A NUL stays in its line, whose name the walk then refuses: the lines after it are not lost.
    return SplitAllTextLines(bytes);
}

// Passive mode: the server names a port; the data connection goes to that port of the control
// connection's own peer, whatever address the reply names.
Socket FtpClient::Connection::OpenPassiveData() {
    // EPSV (RFC 2428) over IPv6, and for listings by path wherever the server takes it; a server
    // that refuses it gets PASV from then on.
    bool extended = peer_.IsIpv6() || (byPath_ && !epsvRefused_);
    FtpReply reply = Command(extended ? "EPSV" : "PASV");
    if (extended && !peer_.IsIpv6() && reply.code / 100 == 5) {
        epsvRefused_ = true;
        extended = false;
        reply = Command("PASV");
    }
    if (!reply.IsPositive()) throw FtpError(ServerText(reply));
    const std::optional<int> port = extended ? ExtendedPassiveReplyPort(reply) : PassiveReplyPort(reply);
    if (!port) throw FtpError("Réponse du serveur incorrecte au passage en mode passif : " + ServerText(reply));
    const Address address = peer_.WithPort(*port);
    int error = 0;
    std::optional<Socket> data = ConnectTo(address, FD_READ | FD_CLOSE, Deadline(TimeoutMs()), BetweenWaitSlices(), error);
    if (data) return std::move(*data);
    if (error == WSAETIMEDOUT) throw FtpError(TimeOutText);
    const std::string where = address.HostText() + " port " + std::to_string(*port);
    if (error == WSAECONNREFUSED) throw FtpError("Connexion de données refusée par " + where + ".");
    throw FtpError("Connexion de données impossible à " + where + " : " + SystemErrorText(static_cast<unsigned long>(error)));
}

// Active mode: a port of our own on the address the control connection uses, named to the server.
Socket FtpClient::Connection::ListenForData() {
    int error = 0;
    std::optional<Socket> listener = Socket::Listen(local_.WithPort(0), error);
    if (!listener)
        throw FtpError("Impossible d'ouvrir un port pour la connexion de données : " + SystemErrorText(static_cast<unsigned long>(error)));
    const Address address = AddressOf(listener->Handle(), End::Local);
    const FtpReply reply = local_.IsIpv6() ? Command("EPRT", ExtendedPortArgument(true, address.HostText(), address.Port()))
                                           : Command("PORT", PortArgument(address.Ipv4Bytes(), address.Port()));
    if (!reply.IsPositive()) throw FtpError(ServerText(reply));
    return std::move(*listener);
}

// The data connection from the server's own address; others are closed at once.
std::optional<Socket> FtpClient::Connection::AcceptFromServer(const Socket& listener) const {
    for (;;) {
        Address from;
        std::optional<Socket> accepted = listener.Accept(FD_READ | FD_CLOSE, from);
        if (!accepted || from.SameHost(peer_)) return accepted;
    }
}

// Reads the listing and the replies to LIST together: the final reply may come before the last
// data, the preliminary one may be missing. Succeeds on 226 or 250 after a clean end of data (over
// TLS, the server's close_notify). Only the data connection's progress gives the time-out again:
// replies do not, so that preliminary replies cannot hold the client for ever, and a data
// connection that brings less than slowDataMinBytes in a slowDataWindowMs is abandoned.
std::string FtpClient::Connection::ReceiveListing(Socket connected, Socket listener) {
    std::string bytes;
    bool dataEnded = false, dataCut = false, finished = false;
    // Over TLS the data connection's handshake waits for the reply to LIST: some servers start
    // theirs only once they have sent 150.
    const bool secure = !encryption_.empty();
    Socket unsecured;                // the data connection before its handshake
    std::unique_ptr<Stream> data;    // the data connection, ready to be read
    const auto takeData = [&](Socket socket) {
        if (secure)
            unsecured = std::move(socket);
        else
            data = std::make_unique<SocketStream>(std::move(socket));
    };
    if (connected.IsOpen()) takeData(std::move(connected));
    bool replied = false, readDataNow = false;
    Deadline deadline(TimeoutMs());
    std::optional<std::uint64_t> windowStart;   // the current window of the speed limit, once data flows
    std::size_t windowBytes = 0;
    for (;;) {
        while (std::optional<FtpReply> reply = reader_.Next()) {
            if (reply->code == 421) ServerClosing(*reply);
            replied = true;
            if (reply->IsPreliminary()) continue;
            if (reply->code != 226 && reply->code != 250) throw FtpError(ServerText(*reply));
            finished = true;
        }
        if (unsecured.IsOpen() && replied) {
            data = SecureData(std::move(unsecured));
            readDataNow = true;   // the handshake may have brought the first records along
            deadline = Deadline(TimeoutMs());
        }
        if (finished && dataCut) throw FtpError(DataCutText);
        if (finished && dataEnded) return bytes;
        if (control_->EventTaken() && ReadControlOnce()) continue;

        // While the data connection is awaited or open, the client waits for it alone: the replies
        // then come in one read once the data has ended (the final reply follows it closely), and
        // a reply that ends the transfer without data is met by the next probe.
        const bool dataReadable = data != nullptr;
        const bool dataOpen = dataReadable || unsecured.IsOpen();
        if (dataReadable && !windowStart) windowStart = GetTickCount64();
        if (windowStart && dataOpen && GetTickCount64() - *windowStart >= static_cast<std::uint64_t>(std::max(client_.slowDataWindowMs, 1))) {
            if (windowBytes < client_.slowDataMinBytes)
                CloseAndThrow("La connexion de données apporte moins de " + std::to_string(client_.slowDataMinBytes) + " octets en " +
                              DurationText(std::max(client_.slowDataWindowMs, 1)) + " : la liste est abandonnée.");
            windowStart = GetTickCount64();
            windowBytes = 0;
        }
        std::vector<HANDLE> events;
        if (listener.IsOpen()) events.push_back(listener.Event());
        if (dataReadable) events.push_back(data->Event());
        if (events.empty() || unsecured.IsOpen()) events.push_back(control_->Event());
        const std::optional<std::size_t> seen =
            readDataNow ? std::optional<std::size_t>(events.size()) : Wait(events, deadline.Within(ProbeIntervalMs));
        readDataNow = false;
        if (!seen && deadline.Remaining() == 0) {
            if (dataCut) CloseAndThrow(DataCutText);
            if (listener.IsOpen()) CloseAndThrow("Le serveur n'ouvre pas la connexion de données (délai dépassé).");
            if (dataEnded) CloseAndThrow("Le serveur ne confirme pas la fin du transfert (délai dépassé).");
            CloseAndThrow("Le serveur n'envoie plus rien sur la connexion de données (délai dépassé).");
        }
        // After a wait that saw nothing, every connection is read once more.
        const auto readNow = [&](HANDLE event) { return !seen || *seen == events.size() || events[*seen] == event; };

        bool progress = false;
        if (readNow(control_->Event())) ReadControlOnce();
        if (listener.IsOpen() && readNow(listener.Event())) {
            if (std::optional<Socket> accepted = AcceptFromServer(listener)) {
                takeData(std::move(*accepted));
                listener.Close();
                progress = true;
            }
        }
        if (dataReadable && readNow(data->Event())) {
            const std::size_t before = bytes.size();
            const Received received = ReceiveAvailableData(*data, bytes);
            windowBytes += bytes.size() - before;
            if (received == Received::Bytes) progress = true;
            if (received == Received::End && !data->EndConfirmed()) {
                Close();
                throw FtpListingCutError(ListingCutText(nullptr));
            }
            if (received == Received::End) {
                dataEnded = progress = true;
                data->Close();   // over TLS, close_notify in answer
            }
            if (received == Received::Failure) dataCut = true;
            if (received == Received::End || received == Received::Failure) data.reset();
        }
        if (progress) deadline = Deadline(TimeoutMs());
    }
}

// Reads until the data connection has nothing more for now: Bytes, or End or Failure when it
// ended (after the bytes before it).
Received FtpClient::Connection::ReceiveAvailableData(Stream& data, std::string& bytes) {
    Received outcome = Received::Nothing;
    for (;;) {
        const Received received = OnData([&] { return data.ReceiveNow(bytes); });
        if (received != Received::Bytes) return received == Received::Nothing ? outcome : received;
        if (bytes.size() > MaxListingBytes) CloseAndThrow("La liste du dossier dépasse 256 Mio : le transfert est abandonné.");
        outcome = Received::Bytes;
    }
}

void FtpClient::Connection::Disconnect() noexcept {
    if (!IsOpen()) return;
    if (busy_) {
        abandoned_ = true;   // the waiting operation ends and closes as it unwinds
        return;
    }
    try {
        Status("Déconnexion…");
        Run([&] {
            Send(FtpCommandLine("QUIT"));
            ReadReply(Deadline(std::min(TimeoutMs(), QuitReplyWaitMs)), TimeOutText);
        });
    } catch (...) {
        // The server may already be gone: closing is all that is left to do.
    }
    Close();
    try {
        Status("Déconnecté.");
    } catch (...) {
    }
}

FtpClient::FtpClient() : connection_(std::make_unique<Connection>(*this)) {}

FtpClient::~FtpClient() {
    // The owner of the callbacks may be half destroyed already.
    onStatus = nullptr;
    pump = nullptr;
    Disconnect();
}

void FtpClient::Connect() {
    connection_->Run([&] { connection_->Connect(); });
}

std::string FtpClient::SystemDescription() const { return connection_->System(); }

void FtpClient::ChangeFolder(const std::string& nameBytes) {
    connection_->Run([&] { connection_->ChangeFolder(nameBytes); });
}

StringList FtpClient::FetchListing() {
    return connection_->Run([&] { return connection_->FetchListing("LIST"); });
}

bool FtpClient::OffersMlsd() const { return connection_->MlsdOffered(); }

StringList FtpClient::FetchMlsdListing() {
    if (!connection_->MlsdOffered()) throw FtpError("Le serveur ne propose pas la commande MLSD.");
    return connection_->Run([&] { return connection_->FetchListing("MLSD"); });
}

StringList FtpClient::FetchListingAt(const std::string& pathBytes) {
    return connection_->Run([&] { return connection_->FetchListingAt(pathBytes); });
}

std::string FtpClient::DecodeName(std::string_view bytes) const { return TextOfServerBytes(bytes); }

bool FtpClient::IsConnected() const { return connection_->IsOpen(); }

std::string FtpClient::Encryption() const { return connection_->IsOpen() ? connection_->Encryption() : std::string(); }

void FtpClient::Disconnect() { connection_->Disconnect(); }
