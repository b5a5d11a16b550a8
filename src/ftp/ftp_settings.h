// What a connection to an FTP server is made of, as the window and the batch front end fill it:
// the server, the login, the data connections' mode, the TLS choice. Plain values, no system type.
#pragma once

#include <string>

// Whether the connection is encrypted.
enum class FtpTls {
    Off,       // plain FTP, AUTH TLS never sent
    Try,       // AUTH TLS first; plain FTP when the server refuses it, after a warning
    Require,   // AUTH TLS, and nothing more when the server refuses it
};

// The warning given when a server refuses AUTH TLS and the connection goes on in plain FTP.
inline constexpr const char* PlainFtpWarning = "Ce serveur n'accepte pas le chiffrement\u00A0: le mot de passe circule en clair.";

struct FtpSettings {
    std::string host;
    int port = 21;
    std::string username;
    std::string password;   // never logged, written or shown
    bool passive = true;
    FtpTls tls = FtpTls::Off;
    // After login, ask FEAT once; list with MLSD when the server offers it.
    bool mlsd = false;
    // This host and port completed TLS before ("FTP Certificats.txt"): unless tls is Off, a refusal
    // of AUTH TLS is taken as a downgrade and the connection ends, nothing sent in clear.
    bool tlsSpokenBefore = false;
};
