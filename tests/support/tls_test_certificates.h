// TLS for the test FTP servers: certificates made once per test program by
// tests/fixtures/ftp/tls_certificates.py (see there for the cases), and the test authority that
// signed them trusted in the test prefix's root store while a TrustedTestAuthority lives.
//
//   TestFtpServer server(WithTls(PyftpdlibServer(files.path()), "localhost"));
//   TrustedTestAuthority authority;   // after a TLS server has started: it made the certificates
//   client.settings = server.Settings();  client.settings.tls = FtpTls::Require;
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <stdexcept>
#include <string>

#include "support/ftp_server.h"

inline const TempFolder& TestCertificatesFolder() {
    static TempFolder folder;
    return folder;
}

// The server offers TLS with the certificate of `certificateCase`; the client reaches it as
// "localhost", the name the certificates are made for.
inline TestFtpServerSetup WithTls(TestFtpServerSetup setup, const std::string& certificateCase) {
    setup.arguments.insert(setup.arguments.end(), {"--tls", certificateCase, "--certificates",
                                                   ftp_server_detail::ServerSidePath(TestCertificatesFolder().path())});
    setup.host = "localhost";
    return setup;
}

class TrustedTestAuthority {
public:
    // The store is written to the registry when its last reference goes: no context of it is kept.
    TrustedTestAuthority() : der_(ReadFileBytes(TestCertificatesFolder() / "authority.der").value_or("")) {
        if (der_.empty()) throw std::runtime_error("no test authority: start a TLS test server first");
        HCERTSTORE root = CertOpenSystemStoreW(0, L"ROOT");
        if (!root) throw std::runtime_error("no ROOT store");
        const BOOL added = CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, Bytes(), Size(), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
        CertCloseStore(root, 0);
        if (!added) throw std::runtime_error("the test authority cannot be added to the ROOT store");
    }
    // Removing through the system store reports success under Wine but leaves the registry key:
    // the registry's own store deletes it.
    ~TrustedTestAuthority() {
        HCERTSTORE registry = OpenRegistryRoot();
        if (!registry) return;
        if (PCCERT_CONTEXT found = FindIn(registry)) CertDeleteCertificateFromStore(found);
        CertCloseStore(registry, 0);
    }
    TrustedTestAuthority(const TrustedTestAuthority&) = delete;
    TrustedTestAuthority& operator=(const TrustedTestAuthority&) = delete;

    // Whether the root store of the prefix holds the test authority now.
    static bool InRootStore() {
        const std::string der = ReadFileBytes(TestCertificatesFolder() / "authority.der").value_or("");
        HCERTSTORE registry = OpenRegistryRoot();
        if (!registry) return false;
        PCCERT_CONTEXT found = FindIn(registry, der);
        if (found) CertFreeCertificateContext(found);
        CertCloseStore(registry, 0);
        return found != nullptr;
    }

private:
    static HCERTSTORE OpenRegistryRoot() {
        return CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
    }
    static PCCERT_CONTEXT FindIn(HCERTSTORE store, const std::string& der) {
        PCCERT_CONTEXT wanted = der.empty() ? nullptr
                                            : CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                                                           static_cast<DWORD>(der.size()));
        if (!wanted) return nullptr;
        PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr);
        CertFreeCertificateContext(wanted);
        return found;
    }
    PCCERT_CONTEXT FindIn(HCERTSTORE store) const { return FindIn(store, der_); }
    const BYTE* Bytes() const { return reinterpret_cast<const BYTE*>(der_.data()); }
    DWORD Size() const { return static_cast<DWORD>(der_.size()); }

    std::string der_;
};
