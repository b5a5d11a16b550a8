/*
 * Turns a server certificate into facts that can be shown and a verdict on its trust for one host.
 * ExamineCertificate gathers names, dates and fingerprint, then TrustProblem builds the chain,
 * applies the system's SSL policy to it and words one reason for a refusal. A refused certificate
 * is an ordinary result, told in the text, whereas a digest that cannot be computed throws
 * TlsError.
 */
#include "win/tls_certificate.h"

#include <bcrypt.h>

#include <cstdio>

#include "win/text_encoding.h"

namespace {

std::string NameText(const CERT_NAME_BLOB& name) {
    // CertNameToStrW wants a non-const blob; the copy is shallow and still points into the
    // certificate.
    CERT_NAME_BLOB copy = name;
    const DWORD flags = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG;
    const DWORD length = CertNameToStrW(X509_ASN_ENCODING, &copy, flags, nullptr, 0);
    // The length counts the final NUL, so 1 already means an empty name; a length of 12 leaves 11
    // characters after the last resize.
    if (length <= 1) return "(aucun nom)";
    std::wstring text(length, L'\0');
    CertNameToStrW(X509_ASN_ENCODING, &copy, flags, text.data(), length);
    text.resize(length - 1);
    return WideToUtf8(text);
}

std::string DateText(const FILETIME& time) {
    SYSTEMTIME utc{};
    if (!FileTimeToSystemTime(&time, &utc)) return "?";
    char text[40];
    std::snprintf(text, sizeof text, "%02u/%02u/%04u %02u:%02u UTC", utc.wDay, utc.wMonth, utc.wYear, utc.wHour, utc.wMinute);
    return text;
}

std::string ChainProblem(DWORD errorStatus, const std::string& host) {
    // Several bits may be set at once and the first test that matches gives the message: 0x21 (not
    // time valid and untrusted root) is reported as expired.
    if (errorStatus & CERT_TRUST_IS_NOT_TIME_VALID) return "il est expiré ou pas encore valide";
    if (errorStatus & CERT_TRUST_IS_REVOKED) return "il a été révoqué";
    if (errorStatus & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN))
        return "il est signé par lui-même ou par une autorité inconnue de ce système";
    if (errorStatus & CERT_TRUST_IS_NOT_SIGNATURE_VALID) return "sa signature n'est pas valide";
    if (errorStatus & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) return "il n'est pas fait pour un serveur";
    (void)host;
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(errorStatus));
    return std::string("sa chaîne de certification n'est pas valide (état ") + code + ")";
}

std::string PolicyProblem(LONG error, const std::string& host) {
    // These codes are negative as LONG; both sides are cast to unsigned so that the labels match
    // the same bits.
    switch (static_cast<unsigned long>(error)) {
        case static_cast<unsigned long>(CERT_E_CN_NO_MATCH): return "il est établi pour un autre nom que « " + host + " »";
        case static_cast<unsigned long>(CERT_E_EXPIRED): return "il est expiré ou pas encore valide";
        case static_cast<unsigned long>(CERT_E_UNTRUSTEDROOT):
        case static_cast<unsigned long>(CERT_E_CHAINING): return "il est signé par lui-même ou par une autorité inconnue de ce système";
        case static_cast<unsigned long>(CERT_E_REVOKED): return "il a été révoqué";
        case static_cast<unsigned long>(CERT_E_WRONG_USAGE): return "il n'est pas fait pour un serveur";
        default: break;
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(error));
    return std::string("le système le refuse (erreur ") + code + ")";
}

// Why the system does not trust the certificate for the host; empty when it does.
std::string TrustProblem(PCCERT_CONTEXT certificate, const std::string& host) {
    CERT_CHAIN_PARA chainParameters{};
    chainParameters.cbSize = sizeof chainParameters;
    LPSTR serverUsage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    chainParameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    chainParameters.RequestedUsage.Usage.cUsageIdentifier = 1;
    chainParameters.RequestedUsage.Usage.rgpszUsageIdentifier = serverUsage;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    // Success only means that a chain was built, even an untrusted one; its faults are in
    // TrustStatus, read below. The certificate's own store is searched too, for intermediates that
    // came with it.
    if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chainParameters, 0, nullptr, &chain))
        return "le système ne peut pas construire sa chaîne de certification";
    std::wstring wideHost = Utf8ToWide(host);
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    // The structure keeps only this pointer, so wideHost must live until the policy call has
    // returned.
    ssl.pwszServerName = wideHost.data();
    CERT_CHAIN_POLICY_PARA policyParameters{};
    policyParameters.cbSize = sizeof policyParameters;
    policyParameters.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS policy{};
    policy.cbSize = sizeof policy;
    std::string problem;
    // A true return says that the check ran, not that it passed: the verdict is in dwError. It
    // comes before the chain's own status because only the policy compares the host name.
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policyParameters, &policy))
        problem = "le système ne peut pas vérifier sa chaîne de certification";
    else if (policy.dwError != 0)
        problem = PolicyProblem(policy.dwError, host);
    else if (chain->TrustStatus.dwErrorStatus != CERT_TRUST_NO_ERROR)
        problem = ChainProblem(chain->TrustStatus.dwErrorStatus, host);
    // Every outcome after the chain was built comes through here, so a new early return above
    // would leak it.
    CertFreeCertificateChain(chain);
    return problem;
}

}  // namespace

// Gives the 32 raw bytes of the digest, not hexadecimal text, taken over the whole encoded
// certificate.
std::string CertificateSha256(PCCERT_CONTEXT certificate) {
    std::string digest(32, '\0');
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The first failing step stops the rest, and handles not reached stay null, which the clean-up
    // below relies on. It runs before the throw, the hash ahead of its provider.
    const bool done = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) >= 0 &&
                      BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) >= 0 &&
                      BCryptHashData(hash, certificate->pbCertEncoded, certificate->cbCertEncoded, 0) >= 0 &&
                      BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()), 32, 0) >= 0;
    if (hash) BCryptDestroyHash(hash);
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!done) throw TlsError("Le système ne sait pas calculer l'empreinte SHA-256 du certificat du serveur.");
    return digest;
}

CertificateFacts ExamineCertificate(PCCERT_CONTEXT certificate, const std::string& host) {
    CertificateFacts facts;
    facts.subject = NameText(certificate->pCertInfo->Subject);
    facts.issuer = NameText(certificate->pCertInfo->Issuer);
    facts.validFrom = DateText(certificate->pCertInfo->NotBefore);
    facts.validUntil = DateText(certificate->pCertInfo->NotAfter);
    facts.sha256 = CertificateSha256(certificate);
    facts.problem = TrustProblem(certificate, host);
    return facts;
}
