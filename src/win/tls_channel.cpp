/*
 * Drives SChannel as a TLS client over another stream, so that its own callers see a plain stream.
 * Received bytes gather in encrypted_, and both the handshake and the decryption hand that buffer
 * to SChannel, then keep just the tail it reports as unread. Handshake must succeed first: it
 * creates the context, and the record sizes, protocol and certificate that the rest relies on are
 * read once it ends. After that, sending goes through Encrypt and receiving through
 * DecryptRecords, which also notes the server's close. Failures of TLS itself are thrown, while
 * those of the transport after the handshake come back as results.
 */
#include "win/tls_channel.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "win/system_error.h"
#include "win/text_encoding.h"

namespace {

// A token answered after the handshake (TLS 1.3's messages) goes out within this, without a pump:
// a few bytes that the system takes at once unless the server stopped reading.
constexpr int PostHandshakeSendMs = 1000;
// TLS record header: type, version, length of the body.
constexpr std::size_t RecordHeaderBytes = 5;
// Compared in DecryptRecords with the first byte of a record, to recognise the server's close.
constexpr unsigned char AlertRecord = 21;

// The same requests go with each call for a context. ISC_REQ_ALLOCATE_MEMORY makes SChannel
// allocate the output tokens, which is why they have to be given back through FreedToken.
constexpr DWORD ContextRequests = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                  ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR |
                                  ISC_REQ_MANUAL_CRED_VALIDATION;

// The system's words followed by the code in brackets, or the bare code when the system has no
// words for it. The code takes 10 characters and its end mark, so 16 are enough.
std::string StatusText(SECURITY_STATUS status) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    std::string text = SystemErrorText(static_cast<unsigned long>(status));
    return text.empty() ? code : text + " (" + code + ")";
}

// The failures of a handshake that a user can meet, in words; other codes in the system's words.
std::string HandshakeFailureText(SECURITY_STATUS status) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    std::string words;
    switch (status) {
        case SEC_E_UNSUPPORTED_FUNCTION:
            words = "le serveur et ce programme n'ont aucune version de TLS en commun (ce programme exige TLS 1.2 ou plus récent)";
            break;
        case SEC_E_ALGORITHM_MISMATCH:
            words = "le serveur et ce programme n'ont aucun algorithme de chiffrement en commun";
            break;
        case SEC_E_ILLEGAL_MESSAGE:
            words = "le serveur a mis fin à la négociation (version de TLS, algorithmes de chiffrement ou certificat qu'il refuse)";
            break;
        case SEC_E_INTERNAL_ERROR:
            // What Wine reports for every refusal: most often a server that speaks only TLS 1.0 or 1.1.
            words = "le serveur ne parle sans doute qu'une version de TLS trop ancienne (antérieure à 1.2), ou n'a aucun "
                    "algorithme de chiffrement en commun avec ce programme";
            break;
        case SEC_E_INVALID_TOKEN:
            words = "le serveur a envoyé un message de négociation incorrect";
            break;
        default:
            // Returns here because StatusText already adds the code, which the last line would add
            // a second time.
            return "La négociation TLS avec le serveur a échoué : " + StatusText(status);
    }
    return "La négociation TLS avec le serveur a échoué : " + words + " (" + code + ").";
}

// Whether the bytes can begin a TLS record: a known record type (change_cipher_spec, alert,
// handshake, application data), then the major version 3 and a length within the bound of TLS.
bool CouldStartTlsRecord(std::string_view bytes) {
    // Judges as much of the header as has come, so that a short first read is not refused too
    // early. A plain FTP greeting "220 ..." fails on its first byte: '2' is 50, above 23.
    if (bytes.empty()) return true;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (byte(0) < 20 || byte(0) > 23) return false;
    if (bytes.size() >= 2 && byte(1) != 3) return false;
    // 16384 + 2048 = 18432: length bytes 0x48 0x00 (18432) pass, 0x48 0x01 do not.
    constexpr unsigned MaxRecordBody = (1u << 14) + 2048;
    return bytes.size() < RecordHeaderBytes || (byte(3) << 8 | byte(4)) <= MaxRecordBody;
}

const char* const HandshakeTimeOutText = "Le serveur ne répond plus pendant la négociation TLS (délai dépassé).";

const char* const RenegotiationText =
    "Le serveur demande une renégociation TLS, que ce programme refuse : la connexion est abandonnée.";

// Gives a token allocated by SChannel back when the scope ends, by return, continue or throw
// alike. It refers to the caller's buffer and blanks it, so the same SecBuffer can serve again
// without a stale pointer.
struct FreedToken {
    SecBuffer& buffer;
    ~FreedToken() {
        if (buffer.pvBuffer) FreeContextBuffer(buffer.pvBuffer);
        buffer.pvBuffer = nullptr;
        buffer.cbBuffer = 0;
    }
};

}  // namespace

TlsCredentials::TlsCredentials() {
    SECURITY_STATUS status = SEC_E_OK;
    // The second pass runs when the system refuses the first set of protocols. If both fail, the
    // status of the second is the one reported.
    for (const DWORD protocols : {DWORD(SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT), DWORD(SP_PROT_TLS1_2_CLIENT)}) {
        SCHANNEL_CRED settings{};
        settings.dwVersion = SCHANNEL_CRED_VERSION;
        settings.grbitEnabledProtocols = protocols;
        settings.dwFlags = SCH_CRED_NO_DEFAULT_CREDS | SCH_CRED_MANUAL_CRED_VALIDATION;
        TimeStamp expiry;
        status = AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr,
                                           &settings, nullptr, nullptr, &handle_, &expiry);
        if (status == SEC_E_OK) return;
    }
    // The destructor does not run for an object whose constructor throws, so FreeCredentialsHandle
    // sees just a handle that was acquired.
    throw TlsError("Le chiffrement TLS de Windows (SChannel) n'est pas disponible : " + StatusText(status));
}

TlsCredentials::~TlsCredentials() { FreeCredentialsHandle(&handle_); }

// credentials_ points at the handle inside the caller's object and is no copy. The name is kept as
// a wide string for the W functions, which are given it again with each call for a context.
TlsChannel::TlsChannel(TlsCredentials& credentials, std::string serverName, std::unique_ptr<Stream> transport)
    : credentials_(credentials.Handle()), serverName_(Utf8ToWide(serverName)), transport_(std::move(transport)) {}

// Sends no close_notify: that takes a call of Close before. haveContext_ tells whether there is a
// context to delete, since the first handshake call may have failed.
TlsChannel::~TlsChannel() {
    if (certificate_) CertFreeCertificateContext(certificate_);
    if (haveContext_) DeleteSecurityContext(&context_);
}

// Handshake messages from the server, until the deadline.
void TlsChannel::ReadMore(const Deadline& deadline, const std::function<void()>& betweenSlices) {
    // New bytes have to join those already in encrypted_, because Handshake calls this again when
    // a message is still incomplete. An orderly end counts as a failure here: the handshake is not
    // done.
    switch (transport_->ReceiveSome(encrypted_, deadline, betweenSlices)) {
        case Received::Bytes: return;
        case Received::End:
        case Received::Failure: throw TlsError("Le serveur a fermé la connexion pendant la négociation TLS.");
        case Received::Nothing: throw TlsError(HandshakeTimeOutText);
    }
}

// Takes charge of the token and frees it on each path, a throw included. An empty token is normal,
// as some steps of the handshake have nothing to send.
void TlsChannel::SendToken(SecBuffer& token, const Deadline& deadline, const std::function<void()>& betweenSlices) {
    FreedToken freed{token};
    if (!token.pvBuffer || token.cbBuffer == 0) return;
    switch (transport_->SendAll(std::string_view(static_cast<const char*>(token.pvBuffer), token.cbBuffer), deadline, betweenSlices)) {
        case Sent::All: return;
        case Sent::Broken: throw TlsError("La connexion a été coupée pendant la négociation TLS.");
        case Sent::TimedOut: throw TlsError(HandshakeTimeOutText);
    }
}

// What SChannel left unread at the end of the buffer stays for the next call.
void TlsChannel::KeepExtra(const SecBuffer& extra) {
    // With 300 bytes in encrypted_ and 80 reported as extra, the first 220 go and the last 80
    // stay. The check against the size keeps the unsigned subtraction from wrapping. Without an
    // extra buffer SChannel has used everything.
    if (extra.BufferType == SECBUFFER_EXTRA && extra.cbBuffer > 0 && extra.cbBuffer <= encrypted_.size())
        encrypted_.erase(0, encrypted_.size() - extra.cbBuffer);
    else
        encrypted_.clear();
}

// The first call has no input: it creates the context and yields the client's opening message. The
// loop then feeds the server's bytes in and sends the answers out until SChannel reports SEC_E_OK.
void TlsChannel::Handshake(const Deadline& deadline, const std::function<void()>& betweenSlices) {
    DWORD attributes = 0;
    SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc outDescription{SECBUFFER_VERSION, 1, &out};
    SECURITY_STATUS status =
        InitializeSecurityContextW(credentials_, nullptr, serverName_.data(), ContextRequests, 0, 0, nullptr, 0,
                                   &context_, &outDescription, &attributes, nullptr);
    // At this point SChannel must ask for the server's answer; any other status means that nothing
    // was started. haveContext_ is still false, so the destructor leaves context_ alone.
    if (status != SEC_I_CONTINUE_NEEDED) {
        FreedToken freed{out};
        throw TlsError("La négociation TLS n'a pas pu commencer : " + StatusText(status));
    }
    // Set before the token is sent, so that the context is deleted even if the sending throws.
    haveContext_ = true;
    SendToken(out, deadline, betweenSlices);
    bool withoutClientCertificate = false;
    for (;;) {
        // Bytes kept by KeepExtra are tried first: waiting for more while a whole message is
        // already there could last until the deadline.
        if (encrypted_.empty()) ReadMore(deadline, betweenSlices);
        if (!CouldStartTlsRecord(encrypted_)) throw NotTlsError("Le serveur ne répond pas en TLS.");
        // Wine marks the buffers it did not fill: the array is made again for every call.
        SecBuffer in[2] = {{static_cast<unsigned long>(encrypted_.size()), SECBUFFER_TOKEN, encrypted_.data()},
                           {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc inDescription{SECBUFFER_VERSION, 2, in};
        // outDescription points at this very variable, so it is reset in place for the next token.
        out = {0, SECBUFFER_TOKEN, nullptr};
        status = InitializeSecurityContextW(credentials_, &context_, serverName_.data(), ContextRequests, 0, 0,
                                            &inDescription, 0, nullptr, &outDescription, &attributes, nullptr);
        // The partial message stays in encrypted_, and the next turn offers it again with the new
        // bytes behind it.
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            FreedToken freed{out};
            ReadMore(deadline, betweenSlices);
            if (!CouldStartTlsRecord(encrypted_)) throw NotTlsError("Le serveur ne répond pas en TLS.");
            continue;
        }
        if (status == SEC_I_INCOMPLETE_CREDENTIALS && !withoutClientCertificate) {
            // The server would like a certificate of ours: there is none, the handshake goes on without.
            FreedToken freed{out};
            // Allows this retry once, with the same input since encrypted_ is untouched. If
            // SChannel asks again, the status falls through to the failure below.
            withoutClientCertificate = true;
            continue;
        }
        if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) {
            FreedToken freed{out};
            throw TlsError(HandshakeFailureText(status));
        }
        // Done before the test for the end, because the last successful step can still produce a
        // message that the server waits for.
        SendToken(out, deadline, betweenSlices);
        KeepExtra(in[1]);
        if (status == SEC_E_OK) break;
    }
    // Bytes already taken from the transport would not signal its event again. EventTaken
    // therefore answers true until the first ReceiveNow, even if nothing turns out to be waiting.
    recordsMayWait_ = true;
    AfterHandshake();
}

// Collects what the other methods need: sizes_ for Encrypt, protocol_ for DecryptRecords and
// ProtocolName, certificate_ for the caller. A throw from here leaves the context, and the
// certificate if there is one, to the destructor.
void TlsChannel::AfterHandshake() {
    SECURITY_STATUS status = QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_);
    if (status != SEC_E_OK) throw TlsError("La connexion TLS ne donne pas ses paramètres : " + StatusText(status));
    SecPkgContext_ConnectionInfo info{};
    // If the query fails, protocol_ stays 0 and the next test refuses the connection.
    if (QueryContextAttributesW(&context_, SECPKG_ATTR_CONNECTION_INFO, &info) == SEC_E_OK) protocol_ = info.dwProtocol;
    if ((protocol_ & (SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT)) == 0)
        throw TlsError("Le serveur ne propose qu'une version de TLS antérieure à 1.2, que ce programme refuse.");
    status = QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate_);
    if (status != SEC_E_OK || !certificate_)
        throw TlsError("Le serveur n'a présenté aucun certificat : la connexion est abandonnée.");
}

// AfterHandshake lets just these two versions through, so what is not 1.3 is 1.2. Before the
// handshake the answer means nothing.
std::string TlsChannel::ProtocolName() const {
    return (protocol_ & SP_PROT_TLS1_3_CLIENT) ? "TLS 1.3" : "TLS 1.2";
}

// Cuts the bytes into records of at most cbMaximumMessage. With a maximum of 16384, 40000 bytes
// become three records of 16384, 16384 and 7232. The body runs at least once, so empty input still
// gives one record with an empty body.
std::string TlsChannel::Encrypt(std::string_view plain) {
    std::string records;
    // At least 1, since a piece of 0 bytes would never shorten the input and the loop would not
    // end.
    const std::size_t piece = std::max<std::size_t>(sizes_.cbMaximumMessage, 1);
    do {
        const std::size_t size = std::min(plain.size(), piece);
        std::string record(sizes_.cbHeader + size + sizes_.cbTrailer, '\0');
        std::copy_n(plain.data(), size, record.data() + sizes_.cbHeader);
        // Header, data and trailer lie side by side in one string, and EncryptMessage works on
        // them in place.
        SecBuffer buffers[4] = {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                                {static_cast<unsigned long>(size), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
                                {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + size},
                                {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
        const SECURITY_STATUS status = EncryptMessage(&context_, 0, &description, 0);
        if (status != SEC_E_OK) throw TlsError("Le chiffrement TLS a échoué : " + StatusText(status));
        // SChannel writes the real lengths back, and the trailer may be shorter than the room kept
        // for it. Appending the whole string could send stray bytes after the record.
        records.append(record.data(), buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
        plain.remove_prefix(size);
    } while (!plain.empty());
    return records;
}

// Everything is encrypted before the first byte leaves. After a time-out a record may have gone
// out in part, and a second call would encrypt afresh, not resume it.
Sent TlsChannel::SendAll(std::string_view bytes, const Deadline& deadline, const std::function<void()>& betweenSlices) {
    return transport_->SendAll(Encrypt(bytes), deadline, betweenSlices);
}

// Decrypted data is reported before any end, so bytes that arrive together with a close_notify are
// not lost: this call returns Bytes and the next one End. The growth of `into` is measured because
// the caller may pass a string that already holds something.
Received TlsChannel::ReceiveNow(std::string& into) {
    if (closed_) return Received::End;
    // Cleared here because DecryptRecords goes through all that encrypted_ holds, whatever the
    // transport's read gave.
    recordsMayWait_ = false;
    const Received read = transport_->ReceiveNow(encrypted_);
    const std::size_t before = into.size();
    DecryptRecords(into);
    if (into.size() > before) return Received::Bytes;
    if (closed_) return Received::End;
    if (read == Received::Failure) return Received::Failure;
    // Bytes left over at this point are a record cut short: the data did not end where the server
    // meant it to.
    if (read == Received::End) return encrypted_.empty() ? Received::End : Received::Failure;
    return Received::Nothing;
}

// Decrypts one record per turn until the rest is incomplete or the server has closed. Decrypted
// data is appended as it comes, so `into` may have grown even when a later record throws.
void TlsChannel::DecryptRecords(std::string& into) {
    while (!closed_ && encrypted_.size() >= RecordHeaderBytes) {
        // Read first, because DecryptMessage works in place and may overwrite the header.
        const unsigned char recordType = static_cast<unsigned char>(encrypted_[0]);
        SecBuffer buffers[4] = {{static_cast<unsigned long>(encrypted_.size()), SECBUFFER_DATA, encrypted_.data()},
                                {0, SECBUFFER_EMPTY, nullptr},
                                {0, SECBUFFER_EMPTY, nullptr},
                                {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
        const SECURITY_STATUS status = DecryptMessage(&context_, &description, 0, nullptr);
        // encrypted_ keeps the partial record, which the next read completes.
        if (status == SEC_E_INCOMPLETE_MESSAGE) return;
        if (status == SEC_I_CONTEXT_EXPIRED) {
            closed_ = true;
            return;
        }
        // Under TLS 1.2 this status is a true request to renegotiate, and is refused. Under 1.3 it
        // announces messages for the context, handled further down.
        if (status == SEC_I_RENEGOTIATE && !(protocol_ & SP_PROT_TLS1_3_CLIENT)) throw TlsError(RenegotiationText);
        if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE)
            throw TlsError("Un message chiffré du serveur ne se déchiffre pas : " + StatusText(status));
        const SecBuffer* extra = nullptr;
        // SChannel has relabelled the buffers, and their order is not relied on. The data buffer
        // points into encrypted_, so it must be copied out before that string is replaced.
        for (const SecBuffer& buffer : buffers) {
            if (buffer.BufferType == SECBUFFER_DATA && buffer.cbBuffer > 0)
                into.append(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
            if (buffer.BufferType == SECBUFFER_EXTRA) extra = &buffer;
        }
        // With 500 bytes in and 120 extra, the rest is the last 120, from position 380. Without an
        // extra buffer nothing is left.
        std::string rest = extra ? encrypted_.substr(encrypted_.size() - std::min<std::size_t>(extra->cbBuffer, encrypted_.size())) : std::string();
        encrypted_ = std::move(rest);
        if (status == SEC_I_RENEGOTIATE) {
            // TLS 1.3 hands its messages after the handshake (session tickets, new keys) over this way:
            // the context takes them and the data goes on.
            SecBuffer in[2] = {{static_cast<unsigned long>(encrypted_.size()), SECBUFFER_TOKEN, encrypted_.data()},
                               {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc inDescription{SECBUFFER_VERSION, 2, in};
            SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
            SecBufferDesc outDescription{SECBUFFER_VERSION, 1, &out};
            DWORD attributes = 0;
            const SECURITY_STATUS again = InitializeSecurityContextW(credentials_, &context_, serverName_.data(), ContextRequests, 0, 0,
                                                                     &inDescription, 0, nullptr, &outDescription, &attributes, nullptr);
            FreedToken freed{out};
            if (again != SEC_E_OK) throw TlsError(RenegotiationText);
            // What comes of the answer shows at the next read or write.
            if (out.pvBuffer && out.cbBuffer > 0)
                transport_->SendAll(std::string_view(static_cast<const char*>(out.pvBuffer), out.cbBuffer), Deadline(PostHandshakeSendMs), nullptr);
            // Records that followed the message stay in encrypted_ for the next turn of the loop.
            KeepExtra(in[1]);
            continue;
        }
        // Wine reports a close_notify as an empty record without SEC_I_CONTEXT_EXPIRED: after the
        // handshake, an alert that decrypts is the server's close_notify (a fatal one fails above).
        if (recordType == AlertRecord) closed_ = true;
    }
}

// The notice must go first, since nothing can be sent once the transport is closed.
void TlsChannel::Close() noexcept {
    SendCloseNotify();
    transport_->Close();
}

// Takes two steps: ApplyControlToken marks the context as shutting down, then a call without input
// produces the message to send. Whatever fails on the way just means that no notice goes out.
void TlsChannel::SendCloseNotify() noexcept {
    if (!haveContext_ || !transport_->IsOpen()) return;
    DWORD kind = SCHANNEL_SHUTDOWN;
    SecBuffer control{sizeof kind, SECBUFFER_TOKEN, &kind};
    SecBufferDesc controlDescription{SECBUFFER_VERSION, 1, &control};
    if (ApplyControlToken(&context_, &controlDescription) != SEC_E_OK) return;
    SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc outDescription{SECBUFFER_VERSION, 1, &out};
    DWORD attributes = 0;
    const SECURITY_STATUS status = InitializeSecurityContextW(credentials_, &context_, serverName_.data(), ContextRequests, 0, 0,
                                                              nullptr, 0, nullptr, &outDescription, &attributes, nullptr);
    FreedToken freed{out};
    if ((status != SEC_E_OK && status != SEC_I_CONTEXT_EXPIRED) || !out.pvBuffer || out.cbBuffer == 0) return;
    try {
        // One millisecond, so that closing does not hang on a server that has stopped reading. The
        // result is not looked at, as the transport closes next.
        transport_->SendAll(std::string_view(static_cast<const char*>(out.pvBuffer), out.cbBuffer), Deadline(1), nullptr);
    } catch (...) {
        // The system could not wait: the connection closes all the same.
    }
}
