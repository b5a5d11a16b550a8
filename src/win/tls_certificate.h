// The program's own check of a TLS server's certificate, whatever SChannel did: the chain built
// to a root of the system's store and the SSL policy for the host name, with the chain's own
// error status required to be empty too (under Wine a chain to an unknown authority passes the
// policy). Also what a user needs to judge a certificate that does not pass.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "win/stream_errors.h"   // TlsError

struct CertificateFacts {
    std::string subject;      // "CN=ftp.example.org, O=…"
    std::string issuer;
    std::string validFrom;    // "16/12/2026 09:46 UTC"
    std::string validUntil;
    std::string sha256;       // the 32 bytes of the SHA-256 digest of the encoded certificate
    std::string problem;      // why the system does not trust it for the host, in French; empty when it does
};

// Examines the certificate for `host`. Throws TlsError when the system cannot examine it.
CertificateFacts ExamineCertificate(PCCERT_CONTEXT certificate, const std::string& host);

// The SHA-256 digest of the encoded certificate (32 bytes), with BCrypt. Throws TlsError when the
// system cannot compute it.
std::string CertificateSha256(PCCERT_CONTEXT certificate);
