// Folders and listings of an FTP client: CWD, the login folder (PWD), LIST and MLSD with their data
// connections (passive or active, TLS when the control connection is) and the reading of a listing.
#include "ftp/ftp_client_connection_win.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "ftp/ftp_server_paths.h"
#include "win/system_error.h"
#include "win/tls_certificate.h"
#include "win/tls_channel.h"

namespace {

constexpr std::size_t MaxListingBytes = 256u * 1024 * 1024;

const char* const DataCutText = "La connexion de données a été coupée avant la fin de la liste.";
const char* const OtherDataCertificateText =
    "Le certificat de la connexion de données n'est pas celui de la connexion de commande : quelqu'un intercepte "
    "peut-être la connexion. La liste est abandonnée.";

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

// The names of a path below the login folder ("/" between them), "." and empty names left out and
// ".." taking the name before it away. Throws FtpError for a path that leaves the login folder.
std::vector<std::string> NamesOfPath(const std::string& pathBytes) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= pathBytes.size()) {
        std::size_t cut = pathBytes.find('/', start);
        if (cut == std::string::npos) cut = pathBytes.size();
        std::string name = pathBytes.substr(start, cut - start);
        start = cut + 1;
        if (name.empty() || name == ".") continue;
        if (name != "..") {
            names.push_back(std::move(name));
        } else if (!names.empty()) {
            names.pop_back();
        } else {
            throw FtpError("Le chemin « " + TextOfServerBytes(pathBytes) + " » sort du dossier de connexion.");
        }
    }
    return names;
}

}  // namespace

void FtpClient::Connection::ChangeFolder(const std::string& nameBytes) {
    RequireOpen();
    if (HoldsLineBreakOrNul(nameBytes))
        throw FtpError("Le nom de dossier « " + Shown(TextOfServerBytes(nameBytes)) +
                       " » contient un saut de ligne ou un caractère nul : il ne peut pas être envoyé au serveur.");
    MoveTo(nameBytes);
}

// "CWD" and the server's consent; its refusal in its own words (the current folder is then the
// same as before).
void FtpClient::Connection::SendChangeFolder(const std::string& argument) {
    const FtpReply reply = Command("CWD", argument);
    if (reply.code != 200 && reply.code != 250) throw FtpError(ServerText(reply));
}

// "CWD" of a name relative to the current folder, or "..", followed in place_.
void FtpClient::Connection::MoveTo(const std::string& nameBytes) {
    SendChangeFolder(nameBytes);
    if (!place_ || nameBytes == ".") return;
    if (nameBytes == ".." && !place_->empty())
        place_->pop_back();
    else if (nameBytes != ".." && FitsServerPath(nameBytes))
        place_->push_back(nameBytes);
    else
        place_.reset();   // above the login folder, or a name with "/" that may lead anywhere
}

// The login folder's full path, asked once per connection; nullptr when the server does not tell
// it (RFC 1123 does not require PWD) or tells it in a reply that cannot be read.
const std::string* FtpClient::Connection::LoginFolder() {
    if (!loginFolderAsked_) {
        const FtpReply reply = Command("PWD");
        loginFolderAsked_ = true;
        if (reply.IsPositive()) loginFolder_ = WorkingFolderOfReply(reply);
    }
    return loginFolder_ ? &*loginFolder_ : nullptr;
}

// From the current folder to the one at pathBytes name by name, as the window's walk moves: "CWD .."
// up to the folder that both share, then "CWD name" down. A refused step leaves the connection in
// the folder it had reached, which place_ says.
void FtpClient::Connection::GoByNames(const std::string& pathBytes) {
    const std::vector<std::string> target = NamesOfPath(pathBytes);
    if (!place_)
        throw FtpError("Le serveur ne dit pas quel est son dossier courant (PWD) et la connexion a quitté les dossiers qu'elle "
                       "connaît : le dossier « " + TextOfServerBytes(pathBytes) + " » ne peut pas être atteint.");
    const std::size_t shared =
        static_cast<std::size_t>(std::mismatch(place_->begin(), place_->end(), target.begin(), target.end()).first - place_->begin());
    while (place_->size() > shared) MoveTo("..");
    while (place_->size() < target.size()) MoveTo(target[place_->size()]);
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
    if (const std::string* loginFolder = LoginFolder()) {
        SendChangeFolder(ServerPathBelow(*loginFolder, pathBytes));
        place_.reset();   // not followed where the full path serves
    } else {
        GoByNames(pathBytes);
    }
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
    if (!reply.IsPositive()) ThrowDataRefusal(reply);
    const std::optional<int> port = extended ? ExtendedPassiveReplyPort(reply) : PassiveReplyPort(reply);
    if (!port) throw FtpError("Réponse du serveur incorrecte au passage en mode passif : " + ServerText(reply));
    const Address address = peer_.WithPort(*port);
    int error = 0;
    std::optional<Socket> data = ConnectTo(address, FD_READ | FD_CLOSE, Deadline(TimeoutMs()), BetweenWaitSlices(), error);
    if (data) return std::move(*data);
    // The control connection stays as it was: the next data command asks for another port.
    if (error == WSAETIMEDOUT) throw FtpDataConnectionRefused(TimeOutText);
    const std::string where = address.HostText() + " port " + std::to_string(*port);
    if (error == WSAECONNREFUSED) throw FtpDataConnectionRefused("Connexion de données refusée par " + where + ".");
    throw FtpDataConnectionRefused("Connexion de données impossible à " + where + " : " + SystemErrorText(static_cast<unsigned long>(error)));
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
    if (!reply.IsPositive()) ThrowDataRefusal(reply);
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

// The data connection's handshake, and its certificate, which must be the control connection's.
std::unique_ptr<Stream> FtpClient::Connection::SecureData(Socket data) {
    return OnData([&]() -> std::unique_ptr<Stream> {
        auto channel = std::make_unique<TlsChannel>(*tlsCredentials_, client_.settings.host, std::make_unique<SocketStream>(std::move(data)));
        channel->Handshake(Deadline(TimeoutMs()), BetweenWaitSlices());
        if (CertificateSha256(channel->ServerCertificate()) != controlSha256_) CloseAndThrow(OtherDataCertificateText);
        return channel;
    });
}

// A refusal of a data command or of a listing in the server's words: 425 says that the data
// connection could not be had, the control connection still working.
void FtpClient::Connection::ThrowDataRefusal(const FtpReply& reply) {
    if (reply.code == 425) throw FtpDataConnectionRefused(ServerText(reply));
    throw FtpError(ServerText(reply));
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
            if (reply->code != 226 && reply->code != 250) ThrowDataRefusal(*reply);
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
