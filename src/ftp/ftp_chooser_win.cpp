#include "ftp/ftp_chooser_win.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "ftp/certificate_dialog_win.h"
#include "ftp/ftp_certificates.h"
#include "ftp/ftp_params_file.h"
#include "ftp/ftp_parallel_walk.h"
#include "ftp/ftp_trust_file_win.h"
#include "ftp/ftp_walk.h"
#include "text/integers.h"
#include "text/strings.h"
#include "win/files.h"
#include "win/handles.h"
#include "win/locale_info.h"
#include "win/text_encoding.h"
#include "win/ui_pump.h"

namespace {

const FontSpec BoldSansSerif11{L"MS Sans Serif", 11, true};
const FontSpec BoldSerif15{L"Times New Roman", 15, true};
constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF Lime = RGB(0, 255, 0);
constexpr COLORREF Fuchsia = RGB(255, 0, 255);
enum FolderListIcon { FolderIcon = 0, DocumentIcon = 1 };

// Draws the list's two 16 × 16 icons, a yellow folder and a blank document, on fuchsia, which the
// image list takes as transparent.
HIMAGELIST MakeFolderListIcons() {
    const WindowDc screen(nullptr);
    const GdiObject bitmap(CreateCompatibleBitmap(screen.Get(), 32, 16));
    {
        const UniqueDc dc(CreateCompatibleDC(screen.Get()));
        const SelectedObject bitmapSelected(dc.Get(), bitmap.Get());
        RECT all{0, 0, 32, 16};
        FillRect(dc.Get(), &all, SolidBrush(Fuchsia));
        const SelectedObject penSelected(dc.Get(), GetStockObject(BLACK_PEN));
        const SelectedObject brushSelected(dc.Get(), SolidBrush(RGB(255, 216, 64)));
        const POINT folder[] = {{1, 3}, {6, 3}, {8, 5}, {14, 5}, {14, 13}, {1, 13}};
        Polygon(dc.Get(), folder, 6);
        SelectObject(dc.Get(), SolidBrush(RGB(255, 255, 255)));   // the brush selected before comes back all the same
        const POINT document[] = {{19, 1}, {26, 1}, {29, 4}, {29, 14}, {19, 14}};
        Polygon(dc.Get(), document, 5);
    }
    HIMAGELIST icons = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 0);
    ImageList_AddMasked(icons, static_cast<HBITMAP>(bitmap.Get()), Fuchsia);
    return icons;
}

}  // namespace

namespace {

// A file in the folder of another.
std::string FileBeside(const std::string& path, const std::string& name) {
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? name : path.substr(0, separator + 1) + name;
}

}  // namespace

TForm7::TForm7(Prompts& prompts, std::string paramsPath)
    : prompts_(prompts), paramsPath_(std::move(paramsPath)), certificatesPath_(FileBeside(paramsPath_, "FTP Certificats.txt")) {
    CreateFrame({"Choix du dossier FTP", 664, 448, WS_POPUP | WS_CAPTION | WS_SYSMENU});
    CreateControls({
        {&Label1, ControlKind::Label, "Nom d'utilisateur", 16, 16, 0, 0},
        {&Edit1, ControlKind::Edit, "", 16, 32, 233, 21},
        {&Label2, ControlKind::Label, "Mot de passe", 16, 60, 0, 0},
        {&Edit2, ControlKind::Password, "", 16, 76, 233, 21},
        {&Label3, ControlKind::Label, "Hôte", 16, 104, 0, 0},
        {&Edit3, ControlKind::Edit, "", 16, 120, 233, 21},
        {&Label4, ControlKind::Label, "Port", 16, 148, 0, 0},
        {&Edit4, ControlKind::Edit, "21", 16, 164, 65, 21},
        {&CheckBox1, ControlKind::CheckBox, "Mode passif", 104, 166, 120, 17},
        {&CheckBox2, ControlKind::CheckBox, "Exiger une connexion chiffrée (TLS)", 16, 192, 233, 17},
        {&Label9, ControlKind::Label, "Connexions simultanées", 16, 219, 0, 0},
        {&Edit5, ControlKind::Edit, "1", 184, 216, 65, 21},
        {&Button1, ControlKind::Button, "Connecter", 16, 244, 233, 25, &DefaultFont, colours::None,
         [this] { Button1Click(); }},
        {&Memo1, ControlKind::Memo, "", 16, 276, 233, 128, &BoldSansSerif11, Lime, {}, {}, Black},
        {&Label8, ControlKind::Label, "", 16, 406, 233, 28, &DefaultFont, colours::Red},
        {&Label6, ControlKind::Label, "Dossier sélectionné :", 272, 16, 0, 0},
        {&Label5, ControlKind::Label, "", 384, 16, 264, 13},
        {&ListView1, ControlKind::ListView, "", 272, 40, 376, 320, &BoldSerif15},
        {&Label7, ControlKind::Label, "NB : Double-cliquez sur un dossier pour l'ouvrir !", 272, 368, 0, 0},
        {&Button3, ControlKind::Button, "Annuler", 456, 408, 75, 25, &DefaultFont, colours::None,
         [this] { modalResult = ModalResult::Cancel; }},
        {&Button2, ControlKind::Button, "Lister ce dossier", 540, 408, 108, 25, &DefaultFont, colours::None,
         [this] { Button2Click(); }},
    });
    Memo1.SetReadOnly(true);
    Edit4.KeepDigitsOnly();
    Edit5.KeepDigitsOnly();
    CheckBox1.SetChecked(true);
    icons_ = MakeFolderListIcons();
    ListView1.SetImages(icons_);
    ListView1.SetBackground(Fuchsia);
    ListView1.onSelect = [this] { ListView1SelectItem(); };
    ListView1.onDoubleClick = [this] { ListView1DblClick(); };
    ListView1.TakeEnterWhen([this] { return SelectedIsFolder(); }, [this] { ListView1DblClick(); });
    SetDefaultButton(Button1);
    IdFTP1.onStatus = [this](const std::string& text) { LogLine(text); };
    IdFTP1.onPlainFtp = [this](const std::string& warning) { WarnPlainFtp(warning); };
    IdFTP1.trustCertificate = [this](const FtpServerCertificate& certificate) { return TrustCertificate(certificate); };
    IdFTP1.onTlsEstablished = [this] { RememberTlsServer(); };
}

TForm7::~TForm7() {
    if (icons_) ImageList_Destroy(icons_);
}

ModalResult TForm7::ShowChooser(HWND owner) {
    FormShow();
    IdFTP1.pump = [] { RunPendingMessages(); };
    const ModalResult result = prompts_.ShowModal(*this, owner);
    FormClose();
    return result;
}

// ---- Showing and closing

void TForm7::FormShow() {
    Label5.SetText("");
    Label8.SetText("");
    Memo1.Clear();
    EmptyFolderList();
    connectUsed_ = false;
    connected_ = false;
    Button2.Enable(false);
    ChosenFolder.clear();
    chooserPath_.clear();
    try {
        ReadSettingsFile();
    } catch (const std::exception& e) {
        LogLine(e.what());
    }
}

void TForm7::ReadSettingsFile() {
    settingsLinesAfterOurs_.clear();
    const std::optional<StringList> lines = ReadOwnTextFileLines(paramsPath_);
    if (lines) ShowParams(RestoreFtpParams(*lines, ShownParams()));
}

// The fields as the settings file keeps them (the password aside).
FtpParams TForm7::ShownParams() const {
    return {Edit1.Text(), CheckBox1.Checked(), Edit3.Text(), Edit4.Text(), CheckBox2.Checked(), Edit5.Text(),
            settingsLinesAfterOurs_};
}

void TForm7::ShowParams(const FtpParams& params) {
    Edit1.SetText(params.username);
    CheckBox1.SetChecked(params.passive);
    Edit3.SetText(params.host);
    Edit4.SetText(params.port);
    CheckBox2.SetChecked(params.requireTls);
    Edit5.SetText(params.connections);
    settingsLinesAfterOurs_ = params.linesAfterOurs;
}

void TForm7::FormClose() { IdFTP1.Disconnect(); }

// While the chooser connects or lists (BusyScope), its buttons and its list are disabled, so that
// no second operation can start.
void TForm7::SetCommandsEnabled(bool enabled) {
    for (Control* control : {&Button1, &Button3, static_cast<Control*>(&ListView1)}) control->Enable(enabled);
    Button2.Enable(enabled && connected_);
}

Control* TForm7::DefaultButton(HWND focus) { return focus == ListView1.hwnd() ? &Button2 : &Button1; }

// ---- Connecting

void TForm7::Button1Click() {
    BusyScope busy(*this);
    if (IdFTP1.IsConnected()) IdFTP1.Disconnect();
    connectUsed_ = true;
    connected_ = false;
    chooserPath_.clear();
    Label8.SetText("");
    try {
        ApplySettings();
        try {
            WriteSettingsFile();
        } catch (const std::exception& e) {
            // A program in a read-only folder still reaches its servers.
            LogLine(e.what());
        }
        IdFTP1.Connect();
        connected_ = true;
        FtpDosStyle = SystemSuggestsDosLayout(IdFTP1.SystemDescription());
        parser_ = FtpListParser(FtpDosStyle);
        FetchAndFillFolderList();
    } catch (const FtpLoginRefused& e) {
        EmptyFolderList();
        LogLine(std::string("Connexion refusée par le serveur\u00A0: ") + e.what());
    } catch (const std::exception& e) {
        // The list of another connection (or of the server before it failed) would be misleading.
        if (!connected_) EmptyFolderList();
        LogLine(e.what());
    }
}

void TForm7::ApplySettings() {
    FtpSettings& settings = IdFTP1.settings;
    const StringList trusted = ReadFtpCertificatesFile(certificatesPath_);
    settings.passive = CheckBox1.Checked();
    settings.tls = CheckBox2.Checked() ? FtpTls::Require : FtpTls::Try;
    settings.username = Edit1.Text();
    settings.password = Edit2.Text();
    settings.host = Edit3.Text();
    const auto port = ReadStrictInteger(Edit4.Text(), INT32_MIN, INT32_MAX);
    settings.port = port.value_or(21);
    if (!port) Edit4.SetText("21");
    settings.tlsSpokenBefore = RememberedTls(trusted, settings.host, settings.port) ||
                               RememberedTls(trustedThisSession_, settings.host, settings.port);
    // Beyond the bounds, the nearest bound; an empty field, one connection.
    const auto connections = ReadStrictInteger(Edit5.Text(), INT32_MIN, INT32_MAX);
    Connections = connections ? static_cast<int>(std::clamp<std::int64_t>(*connections, 1, MaxFtpConnections)) : 1;
    if (!connections || std::to_string(Connections) != Edit5.Text()) Edit5.SetText(std::to_string(Connections));
}

void TForm7::WriteSettingsFile() {
    WriteFileReplacing(paramsPath_, TextFileBytes(FtpParamsFileLines(ShownParams())));
}

// The server completed TLS: from now on a refusal of AUTH TLS by it is a downgrade, for this
// program's life and, through "FTP Certificats.txt", for later runs and the batch front end.
void TForm7::RememberTlsServer() {
    FtpSettings& settings = IdFTP1.settings;
    settings.tlsSpokenBefore = true;
    trustedThisSession_ = RememberTls(trustedThisSession_, settings.host, settings.port);
    try {
        const StringList lines = ReadFtpCertificatesFile(certificatesPath_);
        if (!RememberedTls(lines, settings.host, settings.port))
            WriteFileReplacing(certificatesPath_, TextFileBytes(RememberTls(lines, settings.host, settings.port)));
    } catch (const std::exception& e) {
        LogLine(e.what());   // remembered for this program's life all the same
    }
}

// The client logs the warning; it stays in red under the log while this connection lasts.
void TForm7::WarnPlainFtp(const std::string& warning) { Label8.SetText(warning); }

// A certificate the system does not trust: the one the user trusted before for this server goes
// on, another one is refused as a possible interception, an unknown one is shown to the user.
bool TForm7::TrustCertificate(const FtpServerCertificate& certificate) {
    const StringList lines = ReadFtpCertificatesFile(certificatesPath_);
    // A certificate trusted since the program started stays trusted even where the file could not be written.
    std::optional<std::string> remembered = RememberedFingerprint(lines, certificate.host, certificate.port);
    if (!remembered) remembered = RememberedFingerprint(trustedThisSession_, certificate.host, certificate.port);
    switch (JudgeCertificate(false, remembered, certificate.fingerprint)) {
        case CertificateVerdict::Trusted:
            LogLine("Certificat auquel vous avez fait confiance.");
            return true;
        case CertificateVerdict::Changed: {
            const std::string warning = ChangedCertificateText(certificate.host, certificate.port, *remembered, certificate.fingerprint);
            prompts_.ShowError(warning);
            throw FtpError("Connexion abandonnée\u00A0: le certificat du serveur a changé depuis que vous lui avez fait confiance.");
        }
        case CertificateVerdict::Ask:
            break;
    }
    CertificateDialog dialog(certificate);
    if (prompts_.ShowModal(dialog, hwnd()) != ModalResult::OK)
        throw FtpError("Connexion annulée\u00A0: le certificat du serveur n'a pas été accepté.");
    trustedThisSession_ = RememberFingerprint(trustedThisSession_, certificate.host, certificate.port, certificate.fingerprint);
    try {
        WriteFileReplacing(certificatesPath_, TextFileBytes(RememberFingerprint(lines, certificate.host, certificate.port, certificate.fingerprint)));
    } catch (const std::exception& e) {
        // Trusted for this connection all the same; it will be asked about again next time.
        LogLine(e.what());
    }
    return true;
}

// ---- Browsing

void TForm7::FetchAndFillFolderList() {
    const StringList lines = IdFTP1.FetchListing();
    FillFolderList(lines);
}

void TForm7::EmptyFolderList() {
    chooserNames_.clear();
    chooserKinds_.clear();
    ListView1.Clear();
}

bool TForm7::SelectedIsFolder() const {
    const int index = ListView1.SelectedIndex();
    return index >= 0 && static_cast<std::size_t>(index) < chooserKinds_.size() &&
           chooserKinds_[static_cast<std::size_t>(index)] == "1";
}

// Below the login folder the way up is always the first entry, whether the server lists ".." or not.
void TForm7::FillFolderList(const StringList& lines) {
    EmptyFolderList();
    const bool wayUpFirst = !chooserPath_.empty();
    if (wayUpFirst) {
        ListView1.Add("..", FolderIcon);
        chooserNames_.push_back(FtpName{"..", ".."});
        chooserKinds_.push_back("1");
    }
    const LocalDateTime today = LocalNow();
    // The names' texts as the walk will write them, so that a pick names the folder the walk enters.
    const FtpNameDecoder decode = [this](std::string_view bytes) { return IdFTP1.DecodeName(bytes); };
    const FtpFolderNames texts(lines, [&](const std::string& line) { return parser_.Parse(line, today); }, decode);
    for (const std::string& line : lines) {
        if (IsListingNoise(line)) continue;
        const FtpListEntry entry = parser_.Parse(line, today);
        FtpDosStyle = parser_.DosStyle();
        if (entry.IsDirectory && (entry.Name == "." || (wayUpFirst && entry.Name == ".."))) continue;
        if (!(entry.IsDirectory && entry.Name == "..")) {
            if (const std::optional<std::string> why = WhyNoFileName(entry)) {
                LogLine(UnreadableEntryText(chooserPath_, IdFTP1.DecodeName(line), *why));
                continue;
            }
        }
        FtpName name{entry.Name, entry.Name == ".." ? entry.Name : texts.Text(entry.Name, decode)};
        ListView1.Add(name.text, entry.IsDirectory ? FolderIcon : DocumentIcon);
        chooserNames_.push_back(std::move(name));
        chooserKinds_.push_back(entry.IsDirectory ? "1" : "0");
        RunPendingMessages();
    }
}

std::string TForm7::PathOfItem(int index) const {
    const std::string& name = chooserNames_.at(static_cast<std::size_t>(index)).text;
    return name == ".." ? FtpPathParent(chooserPath_) : (chooserPath_.empty() ? name : chooserPath_ + "\\" + name);
}

void TForm7::ListView1DblClick() {
    const int index = ListView1.SelectedIndex();
    if (index < 0 || chooserKinds_.at(static_cast<std::size_t>(index)) != "1") return;
    const FtpName name = chooserNames_[static_cast<std::size_t>(index)];
    // Above the login folder the paths have no form: the chooser stays at the login folder.
    if (name.bytes == ".." && chooserPath_.empty()) {
        LogLine("Le dossier de connexion est le plus haut que l'on puisse choisir.");
        return;
    }
    BusyScope busy(*this);
    IdFTP1.ChangeFolder(name.bytes);
    chooserPath_ = PathOfItem(index);
    ChosenFolder = chooserPath_;
    ShowSelection();
    FetchAndFillFolderList();
}

void TForm7::ListView1SelectItem() {
    const int index = ListView1.SelectedIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= chooserKinds_.size()) return;
    if (chooserKinds_[static_cast<std::size_t>(index)] == "1") ChosenFolder = PathOfItem(index);
    ShowSelection();
}

void TForm7::ShowSelection() {
    Label5.SetText(ChosenFolder);
    RunPendingMessages();
}

void TForm7::Button2Click() {
    if (!connectUsed_) Button1Click();
    modalResult = ModalResult::OK;
}

void TForm7::LogLine(const std::string& text) {
    if (GetWindowTextLengthW(Memo1.hwnd()) > 0) Memo1.Append("\r\n");
    Memo1.Append(text);
}
