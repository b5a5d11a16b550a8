/*
 * Forwards the client's public calls to its Connection, which holds a reference back to the
 * client. Operations that talk to the server go through Run, while state queries and Disconnect
 * call the connection directly, so a pump handler can still use them during a running operation.
 */
#include "ftp/ftp_client_win.h"

#include <memory>

#include "ftp/ftp_client_connection_win.h"

FtpClient::FtpClient() : connection_(std::make_unique<Connection>(*this)) {}

FtpClient::~FtpClient() {
    // The owner of the callbacks may be half destroyed already.
    onStatus = nullptr;
    pump = nullptr;
    // Runs in the destructor's body, while the client's members that the connection can reach
    // still exist.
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
    // Checked before Run, so a server without MLSD gets no command from this call.
    if (!connection_->MlsdOffered()) throw FtpError("Le serveur ne propose pas la commande MLSD.");
    return connection_->Run([&] { return connection_->FetchListing("MLSD"); });
}

StringList FtpClient::FetchListingAt(const std::string& pathBytes) {
    return connection_->Run([&] { return connection_->FetchListingAt(pathBytes); });
}

std::string FtpClient::DecodeName(std::string_view bytes) const { return TextOfServerBytes(bytes); }

bool FtpClient::IsConnected() const { return connection_->IsOpen(); }

std::string FtpClient::ConnectedAddress() const { return connection_->ConnectedAddress(); }

// A closed connection gives an empty text, the same answer as plain FTP.
std::string FtpClient::Encryption() const { return connection_->IsOpen() ? connection_->Encryption() : std::string(); }

void FtpClient::Disconnect() { connection_->Disconnect(); }
