// "Certificat du serveur": a TLS server's certificate that the system does not trust, shown so
// that the user can compare its fingerprint with the one the server's administrator gives, and
// trust it ("Faire confiance", OK) or end the connection ("Annuler", Cancel).
#pragma once

#include "ftp/ftp_client_win.h"
#include "win/window.h"

class CertificateDialog : public Window {
public:
    explicit CertificateDialog(const FtpServerCertificate& certificate);

    Control Label1;    // "Le système ne reconnaît pas le certificat de ce serveur."
    Control Label2;    // why
    Memo Memo1;        // host, subject, issuer, validity, fingerprint
    Control Label3;    // what trusting it does
    Control Button1;   // "Faire confiance"
    Control Button2;   // "Annuler"
};

// The lines that describe the certificate in the dialog.
StringList CertificateDescription(const FtpServerCertificate& certificate);
