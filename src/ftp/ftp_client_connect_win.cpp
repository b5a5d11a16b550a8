// Connecting an FTP client: the host's lookup and the control connection, AUTH TLS with the
// handshake and the certificate's check, the login, then what the session asks once (PBSZ and
// PROT, SYST, FEAT).
#include "ftp/ftp_client_connection_win.h"

#include <memory>
#include <utility>

#include "ftp/ftp_certificates.h"
#include "win/system_error.h"
#include "win/text_encoding.h"
#include "win/tls_channel.h"

namespace {

// A user name or password as the server most likely stored it: in the ANSI code page, like the
// names of Windows-era servers, unless a character cannot be written in it; then in UTF-8.
std::string LoginBytes(const std::string& text) {
    std::string ansi;
    return Utf8ToAnsi(text, ansi) ? ansi : text;
}

ReplyWait GreetingWait(int preliminaryLimitMs) {
    return {"Le serveur n'envoie pas son message d'accueil (délai dépassé).",
            "Le serveur fait attendre son message d'accueil depuis plus de " + DurationText(preliminaryLimitMs) +
                " (réponses d'attente 1xx) : la connexion est abandonnée."};
}

}  // namespace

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
    loginFolderAsked_ = false;
    loginFolder_.reset();
    place_.emplace();   // the login folder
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

// The client's own numeric address when it has one (the host is then not looked up), else the
// host's addresses.
std::vector<Address> FtpClient::Connection::AddressesToTry(const std::string& host, int port) {
    const std::string& given = client_.address;
    if (given.empty()) {
        Status("Recherche de l'hôte « " + host + " »…");
        return LookUp(host, port);
    }
    if (std::optional<Address> address = NumericHostAddress(given, port)) return {*address};
    throw FtpError("Adresse du serveur incorrecte : « " + given + " » n'est pas une adresse IP.");
}

// A numeric host is read at once. A name is looked up on a thread of the connection's while the
// window lives, so that a slow name server cannot freeze it; a lookup given up on (time-out,
// disconnection) runs to its end, and is waited for before the next one starts.
std::vector<Address> FtpClient::Connection::LookUp(const std::string& host, int port) {
    if (std::optional<Address> numeric = NumericHostAddress(host, port)) return {*numeric};
    const Deadline deadline(TimeoutMs());
    const auto ended = [&] { return Wait({lookup_.Done()}, deadline).has_value(); };
    const std::string timedOut = "La recherche de l'hôte « " + host + " » n'aboutit pas (délai dépassé).";
    if (lookup_.Started() && !ended()) throw FtpError(timedOut);
    lookup_.Start(host, port);
    if (!ended()) throw FtpError(timedOut);
    return lookup_.Result();
}

void FtpClient::Connection::ConnectControl(const std::string& host, int port) {
    const std::vector<Address> addresses = AddressesToTry(host, port);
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
