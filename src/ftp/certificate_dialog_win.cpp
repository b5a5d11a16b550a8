/*
 * Builds the modal window that asks whether to trust a server certificate the system does not
 * recognise. The constructor creates the frame and the controls, then fills the memo with the text
 * from CertificateDescription. The buttons only set modalResult: nothing is remembered or
 * disconnected here, so whoever shows the dialog has to act on the result.
 */
#include "ftp/certificate_dialog_win.h"

#include "ftp/ftp_certificates.h"

namespace {
const FontSpec BoldSansSerif13{L"MS Sans Serif", 13, true};
const FontSpec CourierNew13{L"Courier New", 13};
}  // namespace

StringList CertificateDescription(const FtpServerCertificate& certificate) {
    // A 32-byte digest is 95 characters, "AB:" per byte less the last colon, so 16 pairs a line
    // give two lines of 47.
    const StringList halves = FingerprintLines(certificate.fingerprint, 16);
    return {"Hôte\u00A0: " + certificate.host + " port " + std::to_string(certificate.port),
            "Sujet\u00A0: " + certificate.facts.subject,
            "Émetteur\u00A0: " + certificate.facts.issuer,
            "Valide du " + certificate.facts.validFrom + " au " + certificate.facts.validUntil,
            "Empreinte SHA-256\u00A0:",
            "  " + (halves.size() > 0 ? halves[0] : ""),
            "  " + (halves.size() > 1 ? halves[1] : "")};
}

CertificateDialog::CertificateDialog(const FtpServerCertificate& certificate) {
    CreateFrame({"Certificat du serveur", 520, 326, WS_POPUP | WS_CAPTION | WS_SYSMENU});
    CreateControls({
        {&Label1, ControlKind::Label, "Le système ne reconnaît pas le certificat de ce serveur.", 16, 16, 488, 17,
         &BoldSansSerif13, colours::Red},
        {&Label2, ControlKind::Label, "Raison\u00A0: " + certificate.facts.problem + ".", 16, 40, 488, 30},
        {&Memo1, ControlKind::Memo, "", 16, 72, 488, 144, &CourierNew13},
        {&Label3, ControlKind::Label,
         "Ne lui faites confiance que si son empreinte est bien celle que donne l'administrateur du serveur. "
         "«\u00A0Faire confiance\u00A0» la retient pour ce serveur dans «\u00A0FTP Certificats.txt\u00A0»\u00A0: un autre "
         "certificat sera refusé ensuite. «\u00A0Annuler\u00A0» ferme la connexion.",
         16, 226, 488, 52},
        {&Button2, ControlKind::Button, "Annuler", 316, 286, 75, 25, &DefaultFont, colours::None,
         [this] { modalResult = ModalResult::Cancel; }},
        {&Button1, ControlKind::Button, "Faire confiance", 400, 286, 104, 25, &DefaultFont, colours::None,
         [this] { modalResult = ModalResult::OK; }},
    });
    Memo1.SetLines(CertificateDescription(certificate));
    Memo1.SetReadOnly(true);
    // Cancel is the default, so pressing Enter without reading does not trust the certificate.
    SetDefaultButton(Button2);   // the safe choice
}
