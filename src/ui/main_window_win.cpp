#include "ui/main_window_win.h"

#include <algorithm>

#include "ftp/ftp_client_walk_win.h"
#include "ftp/ftp_parallel_walk_win.h"
#include "listing/md5_api_win.h"
#include "listing/file_system_win.h"
#include "reports/report_io_win.h"
#include "ui/command_line.h"
#include "text/box_texts.h"
#include "ui/messages.h"
#include "win/clipboard.h"
#include "win/files.h"
#include "win/locale_info.h"
#include "win/system_paths.h"
#include "win/text_encoding.h"
#include "win/ui_pump.h"

namespace {

const FontSpec CourierNew13{L"Courier New", 13};
constexpr std::size_t FirstChunkLines = 1000;
constexpr int PanelHeight = 176;   // the panel of the controls, above the listing text

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace

ProgramDialogs::ProgramDialogs(TListingState& state, Prompts& prompts, const std::string& ftpParamsPath)
    : folder(prompts),
      folderType(prompts),
      reportChooser(prompts),
      report(state, prompts),
      ftpChooser(prompts, ftpParamsPath) {}

TForm1::TForm1(TListingState& state, Prompts& prompts, Dialogs dialogs, std::string settingsPath)
    : state_(state), prompts_(prompts), dialogs_(dialogs), settingsPath_(std::move(settingsPath)) {
    pump = [this, queue = UiPump()]() mutable {
        if (queue() && dialogs_.wait.Visible()) dialogs_.wait.ShowCount(state_.FilePaths.size());
    };
    // A sizing border and a maximise box: the listing text grows with the window; the panel above
    // it keeps its controls in place. The window is never smaller than at the start.
    CreateFrame({ProgramTitle, 702, PanelHeight + 353,
                 WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME, colours::SkyBlue});
    BecomeMainWindow();
    auto click = [this](void (TForm1::*handler)()) { return [this, handler] { (this->*handler)(); }; };
    const FontSpec* f = &DefaultFont;
    const COLORREF plain = colours::None;
    CreateControls({
        {&RadioGroup1, ControlKind::RadioGroup, " Afficher ", 16, 6, 225, 100, f, plain, click(&TForm1::RadioGroup1Click),
         {"Chemin complet", "Chemin relatif", "Nom des fichiers uniquement", "Chemin relatif précédé du dossier parent"}},
        {&Button1, ControlKind::Button, "Ouvrir", 256, 8, 75, 25, f, plain, click(&TForm1::Button1Click)},
        {&Button4, ControlKind::Button, "Tout copier", 256, 40, 75, 25, f, plain, click(&TForm1::Button4Click)},
        {&Button7, ControlKind::Button, "Annuler", 256, 72, 75, 25, f, plain, click(&TForm1::Button7Click)},
        {&GroupBox1, ControlKind::GroupBox, " Ajout de mots ", 344, -1, 337, 113},
    });
    CreateControls(
        {
            {&Label1, ControlKind::Label, "Ajouter au début de chaque ligne :", 8, 24, 0, 0},
            {&Edit1, ControlKind::Edit, "", 184, 24, 145, 21},
            {&Label2, ControlKind::Label, "Ajouter à la fin de chaque ligne :", 8, 56, 0, 0},
            {&Edit2, ControlKind::Edit, "", 184, 56, 145, 21},
            {&Button2, ControlKind::Button, "OK", 224, 82, 75, 25, f, plain, click(&TForm1::Button2Click)},
        },
        344, -1);
    CreateControls({
        {&CheckBox4, ControlKind::CheckBox, "Remplacer tous les \\ par des /", 24, 120, 258, 17, f, plain,
         click(&TForm1::CheckBox4Click)},
        {&CheckBox1, ControlKind::CheckBox, "Afficher les dates de modification", 314, 118, 185, 17, f, plain,
         click(&TForm1::CheckBox1Click)},
        {&CheckBox3, ControlKind::CheckBox, "Masquer les extensions", 520, 128, 161, 17, f, plain,
         click(&TForm1::CheckBox1Click)},
        {&CheckBox2, ControlKind::CheckBox, "Ajouter les MD5", 520, 152, 97, 17, f, plain, click(&TForm1::CheckBox1Click)},
        {&Button3, ControlKind::Button, "Enregistrer au format TXT", 16, 141, 137, 25, f, plain,
         click(&TForm1::Button3Click)},
        {&Button5, ControlKind::Button, "Enregistrer un rapport", 160, 141, 121, 25, f, plain,
         click(&TForm1::Button5Click)},
        {&Button6, ControlKind::Button, "Comparer deux rapports", 288, 141, 129, 25, f, plain,
         click(&TForm1::Button6Click)},
        {&Button8, ControlKind::Button, "Version", 424, 141, 75, 25, f, plain, click(&TForm1::Button8Click)},
        {&Memo1, ControlKind::Memo, "", 0, PanelHeight, 702, 353, &CourierNew13},
    });
    RadioGroup1.SetItemIndex(0);
    WINDOWPLACEMENT start{};
    start.length = sizeof start;
    GetWindowPlacement(hwnd_, &start);
    startPlace_ = start.rcNormalPosition;
}

// ---- Start and end

void TForm1::FormShow(const std::vector<std::string>& arguments) {
    RestoreSettings();
    // An empty argument ("") names no folder.
    if (arguments.empty() || arguments.front().empty()) return;
    const std::string& argument = arguments.front();
    if (NamesReport(argument)) {
        Guarded([&] { ShowStartupReport(argument); });
        return;
    }
    ListStartupFolder(argument);
}

// A report named on the command line is shown as it stands, before the main window appears.
void TForm1::ShowStartupReport(const std::string& file) {
    auto lines = ReadTextFileLines(file);
    if (!lines) throw std::runtime_error("Impossible de lire le rapport « " + file + " ».");
    state_.ReportText = std::move(*lines);
    dialogs_.report.ShowReport(nullptr);
}

// The settings' own lines: four, and the window's place as an optional fifth.
constexpr std::size_t SettingsOwnLines = 5;

// Lines after the settings' own are kept for the next writing of the file.
void TForm1::RestoreSettings() {
    std::optional<StringList> lines;
    try {
        lines = ReadOwnTextFileLines(settingsPath_);
    } catch (const std::exception& e) {
        prompts_.ShowError(std::string(e.what()) + "\nLes réglages d'affichage par défaut sont pris.");
    }
    if (!lines) return;
    if (lines->size() > SettingsOwnLines)
        settingsLinesAfterOurs_.assign(lines->begin() + static_cast<std::ptrdiff_t>(SettingsOwnLines), lines->end());
    ApplySettings(::RestoreSettings(*lines, CurrentSettings()));
}

DisplaySettings TForm1::CurrentSettings() const {
    return {RadioGroup1.ItemIndex(), CheckBox1.Checked(), CheckBox3.Checked(), CheckBox4.Checked(), MovedPlace()};
}

// In the order of the file's lines, each control as if the user had clicked it.
void TForm1::ApplySettings(const DisplaySettings& settings) {
    RadioGroup1.SetItemIndex(settings.pathForm);
    CheckBox1.SetChecked(settings.dates);
    CheckBox3.SetChecked(settings.hideExtensions);
    CheckBox4.SetChecked(settings.forwardSlashes);
    if (settings.window) PlaceWindow(*settings.window);
}

// The window's place when the user moved, sized or maximised it; none while it stands where it
// started, so that the settings file keeps its four lines.
std::optional<WindowPlace> TForm1::MovedPlace() const {
    WINDOWPLACEMENT now{};
    now.length = sizeof now;
    if (!GetWindowPlacement(hwnd_, &now)) return std::nullopt;
    const RECT& r = now.rcNormalPosition;
    const RECT& start = startPlace_;
    const bool maximized = now.showCmd == SW_SHOWMAXIMIZED || (now.showCmd == SW_SHOWMINIMIZED && (now.flags & WPF_RESTORETOMAXIMIZED));
    if (!maximized && r.left == start.left && r.top == start.top && r.right == start.right && r.bottom == start.bottom)
        return std::nullopt;
    return WindowPlace{r.left, r.top, r.right - r.left, r.bottom - r.top, maximized};
}

// A place kept from an earlier run, unless it is off every screen now (a monitor removed); never
// smaller than the window's first size.
void TForm1::PlaceWindow(const WindowPlace& place) {
    const int width = std::max(place.width, static_cast<int>(startPlace_.right - startPlace_.left));
    const int height = std::max(place.height, static_cast<int>(startPlace_.bottom - startPlace_.top));
    RECT wanted{place.left, place.top, place.left + width, place.top + height};
    // The title bar must be reachable: a strip of it at least on some monitor.
    RECT titleBar{wanted.left, wanted.top, wanted.right, wanted.top + GetSystemMetrics(SM_CYCAPTION)};
    if (!MonitorFromRect(&titleBar, MONITOR_DEFAULTTONULL)) return;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(hwnd_, &placement);
    placement.rcNormalPosition = wanted;
    placement.showCmd = IsWindowVisible(hwnd_) ? (place.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL) : SW_HIDE;
    SetWindowPlacement(hwnd_, &placement);
    showCommand_ = place.maximized ? SW_SHOWMAXIMIZED : SW_SHOW;
}

// The window shows first, then the listing runs with the wait window, as the Open command's does,
// so that a large folder can be watched and cancelled.
void TForm1::ListStartupFolder(const std::string& folder) {
    state_.FolderPath = folder;
    cancel_.Reset();
    Show();
    RunPendingMessages();   // the window drawn and active before the wait window comes over it
    dialogs_.wait.ShowWaiting(hwnd_);
    RunPendingMessages();
    try {
        WalkLocalFolder(folder);
        ShowNewListing();
        UpdateCaption();
    } catch (const std::exception&) {
        prompts_.ShowError("Impossible de lister ce dossier !");
        state_.FolderPath.clear();
        state_.ClearFiles();
    }
    dialogs_.wait.HideWaiting();
    RegainFocus();
}

void TForm1::OnCloseRequest() {
    cancel_.Request();
    if (Busy()) {
        // The walk or rendering unwinds first; the window closes right after.
        closeWhenIdle_ = true;
        return;
    }
    FormClose();
    DestroyWindow(hwnd_);
}

void TForm1::FormClose() {
    cancel_.Request();
    try {
        StringList lines = SettingsFileLines(CurrentSettings());
        // Lines kept after ours stay where they were: an empty fifth line stands for no place.
        if (!settingsLinesAfterOurs_.empty()) lines.resize(SettingsOwnLines);
        lines.insert(lines.end(), settingsLinesAfterOurs_.begin(), settingsLinesAfterOurs_.end());
        WriteFileReplacing(settingsPath_, TextFileBytes(lines));
    } catch (const std::exception& e) {
        prompts_.ShowError(std::string(e.what()) + "\nLes réglages d'affichage ne sont pas enregistrés.");
    }
}

void TForm1::OnResize(int clientWidth, int clientHeight) {
    if (!Memo1.hwnd()) return;
    const int top = Scale(PanelHeight);
    MoveWindow(Memo1.hwnd(), 0, top, clientWidth, std::max(0, clientHeight - top), TRUE);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY && onClosed) onClosed();
    return Window::HandleMessage(message, wParam, lParam);
}

// ---- Commands of the listing

// The dialogs answer; the listing changes only once a folder is chosen.
void TForm1::Button1Click() {
    try {
        if (prompts_.ShowModal(dialogs_.folderType, hwnd_) != ModalResult::OK) return;
        if (dialogs_.folderType.ChoseFtp) {
            TForm7& chooser = dialogs_.ftpChooser;
            if (chooser.ShowChooser(hwnd_) != ModalResult::OK) return;
            const ListedSource shown{state_.IsFtp, state_.FolderPath, ftpClient_.settings};
            state_.IsFtp = true;
            state_.FolderPath = chooser.ChosenFolder;
            // The walk connects on its own, as the chooser last did.
            ftpClient_.settings = chooser.IdFTP1.settings;
            ftpClient_.timeoutMs = chooser.IdFTP1.timeoutMs;
            ftpClient_.trustCertificate = chooser.IdFTP1.trustCertificate;   // the certificate the user trusted there
            ftpConnections_ = chooser.Connections;
            ListChosenFtpFolder(shown);
            return;
        }
        if (prompts_.ShowModal(dialogs_.folder, hwnd_) != ModalResult::OK) return;
        state_.IsFtp = false;
        state_.FolderPath = dialogs_.folder.ChosenFolder;
        cancel_.Reset();
        dialogs_.wait.ShowWaiting(hwnd_);
        RunPendingMessages();
        ListLocalRoot(state_.FolderPath);
        UpdateCaption();
    } catch (const std::exception& e) {
        prompts_.ShowError(e.what());
    }
    dialogs_.wait.HideWaiting();
    RegainFocus();
}

// The FTP branch of Open: the listing reports its own failures; the caption and the end of the
// connection follow in every case. When the listing failed before it replaced the lists (its
// connection failed), the folder goes back to the one they hold, as after a cancelled chooser: the
// caption, the lines and the reports go on describing the listing shown.
void TForm1::ListChosenFtpFolder(const ListedSource& shown) {
    try {
        cancel_.Reset();
        dialogs_.wait.ShowWaiting(hwnd_);
        RunPendingMessages();
        if (!ListFtpRoot(state_.FolderPath)) {
            state_.IsFtp = shown.isFtp;
            state_.FolderPath = shown.folderPath;
            ftpClient_.settings = shown.ftpSettings;
        }
        UpdateCaption();
        ftpClient_.Disconnect();
    } catch (const std::exception& e) {
        prompts_.ShowError(e.what());
    }
    dialogs_.wait.HideWaiting();
}

bool TForm1::ListFtpRoot(const std::string& folder) {
    FtpClient& client = ftpClient_;
    client.pump = [this] { pump(); };
    bool listsReplaced = false;
    const WalkOptions options{.dateTexts = true, .digests = false};
    ListingStateSink lists(state_, options);
    try {
        BusyScope busy(*this);
        if (ftpConnections_ > 1) {
            // Several connections: folders by their paths, and Cancel stops the walk.
            FtpParallelRun run;
            run.connections = ftpConnections_;
            run.onConnected = [this, &listsReplaced] {
                state_.ClearFiles();
                listsReplaced = true;
            };
            WalkFtpFolderInParallel(client, lists, options, cancel_, folder, LocalNow(), pump, run);
            if (!run.unreachableFolders.empty()) {
                std::string names;
                for (const std::string& name : run.unreachableFolders) names += "\n" + name;
                prompts_.ShowError("Ces dossiers n'ont pas été listés : leur nom contient « / » ou un caractère de contrôle, "
                                   "qu'aucun chemin ne peut porter." + names);
            }
        } else {
            client.Connect();
            state_.ClearFiles();   // only now: a failed connection leaves the previous listing
            listsReplaced = true;
            // On one connection the walk runs to its end, its commands as they always were; a
            // cancel only leaves out the rendering.
            const CancelToken runsToItsEnd;
            WalkFtpClientFolder(client, lists, options, runsToItsEnd, folder, LocalNow(), pump);
        }
    } catch (const std::exception& e) {
        prompts_.ShowError(e.what());
        return listsReplaced;
    }
    if (cancel_.Requested()) return true;
    try {
        ShowNewListing();
    } catch (const std::exception& e) {
        prompts_.ShowError(e.what());
    }
    return true;
}

std::string TForm1::FtpHost() const { return ftpClient_.settings.host; }

void TForm1::Button7Click() {
    cancel_.Request();
    Memo1.Clear();
    prompts_.ShowInfo("Listage annulé !");
}

void TForm1::Button8Click() { prompts_.ShowPlain("Version " + std::string(ProgramVersion) + " !"); }

void TForm1::UpdateCaption() {
    if (state_.FolderPath.empty() && !state_.IsFtp)
        SetCaption(ProgramTitle);
    else
        SetCaption(std::string(ProgramTitle) + " - " + FolderLabel(state_.FolderPath, state_.IsFtp, FtpHost()));
}

void TForm1::ListLocalRoot(const std::string& folder) {
    if (folder.empty()) return;
    WalkLocalFolder(folder);
    if (cancel_.Requested()) return;
    ShowNewListing();
}

// A new listing of the folder in place of the lists' content.
void TForm1::WalkLocalFolder(const std::string& folder) {
    state_.ClearFiles();
    StringList unreadable;
    {
        BusyScope busy(*this);
        const WalkOptions options = LocalWalkOptions();
        ListingStateSink lists(state_, options);
        Win32FileSystem files;
        LocalWalk walk = MakeLocalWalk(lists, options, cancel_, files, pump);
        walk.ListLocalFolder(folder);
        unreadable = walk.UnreadableFolders();
    }
    if (!unreadable.empty()) prompts_.ShowInfo(UnreadableFoldersText(unreadable));
}

// Dates always (the date box only shows or hides them); digests while "Ajouter les MD5" is ticked.
WalkOptions TForm1::LocalWalkOptions() const { return {.dateTexts = true, .digests = CheckBox2.Checked()}; }

// ---- Rendering

// A listing just made replaces the text; one without any file empties it, so that the previous
// folder's lines never stand under this folder's name.
void TForm1::ShowNewListing() {
    if (state_.FilePaths.empty())
        Memo1.Clear();
    else
        ShowListing();
}

DisplayOptions TForm1::CurrentOptions() const { return DisplayOptionsOf(CurrentSettings(), CheckBox2.Checked()); }

// Renders, first computing the digests that "Ajouter les MD5" needs and the lists lack; renders
// again when an option changed meanwhile.
void TForm1::ShowListing() {
    do {
        renderAgain_ = false;
        if (CheckBox2.Checked() && !ComputeMissingDigests()) return;
        RenderListing();
    } while (renderAgain_ && !cancel_.Requested());
}

bool TForm1::ComputeMissingDigests() {
    if (state_.IsFtp || state_.FileDigests.size() >= state_.FilePaths.size()) return true;
    BusyScope busy(*this);
    const bool waitWasVisible = dialogs_.wait.Visible();
    if (!waitWasVisible) dialogs_.wait.ShowWaiting(hwnd_);
    bool complete = true;
    for (std::size_t i = state_.FileDigests.size(); i < state_.FilePaths.size() && complete; ++i) {
        pump();
        if (cancel_.Requested()) complete = false;
        auto digest = complete ? FileDigestHex(SystemPath(state_.FilePaths[i]), [this] {
            pump();
            return !cancel_.Requested();
        })
                               : std::nullopt;
        if (digest)
            state_.FileDigests.push_back(std::move(*digest));
        else
            complete = false;
    }
    if (!waitWasVisible) dialogs_.wait.HideWaiting();
    return complete;
}

void TForm1::RenderListing() {
    if (state_.FilePaths.empty()) return;
    BusyScope busy(*this);
    Memo1.Clear();
    // Lines are composed in memory and handed to the memo in chunks that double in size: the
    // memo fills at once, and the whole costs about what one setting of the full text costs.
    const std::size_t count = state_.FilePaths.size();
    std::size_t chunkLines = FirstChunkLines, inChunk = 0;
    DisplayOptions options = CurrentOptions();
    std::string chunk;
    for (std::size_t i = 0; i < count; ++i) {
        pump();
        if (cancel_.Requested()) return;
        try {
            chunk += ComposeLine(state_, i, options);
        } catch (...) {
            Memo1.Append(chunk);
            throw;
        }
        chunk += "\r\n";
        if (++inChunk == chunkLines) {
            Memo1.Append(chunk);
            chunk.clear();
            inChunk = 0;
            chunkLines *= 2;
            options = CurrentOptions();
        }
    }
    Memo1.Append(chunk);
}

void TForm1::RenderOnOptionChange() {
    if (Busy()) {
        renderAgain_ = true;
        return;
    }
    cancel_.Reset();
    try {
        ShowListing();
    } catch (const std::exception&) {
        // An option change shows what it can and says nothing.
    }
}

void TForm1::RadioGroup1Click() { RenderOnOptionChange(); }
void TForm1::CheckBox1Click() { RenderOnOptionChange(); }
void TForm1::CheckBox4Click() { RenderOnOptionChange(); }

std::vector<std::string> TForm1::MemoLines() const { return Memo1.Lines(); }

void TForm1::Button2Click() {
    cancel_.Reset();
    ShowListing();
    Memo1.SetText(WithWordsAroundLines(Memo1.Text(), Edit1.Text(), Edit2.Text()));
}

void TForm1::Button3Click() {
    const auto file = prompts_.AskSaveFile({"txt", "Fichier TXT", "*.txt", "", ""}, hwnd_);
    if (!file) return;
    WriteFileReplacing(*file, TextFileBytes(MemoLines()));
}

void TForm1::Button4Click() { PutOnClipboard(hwnd_, JoinLines(MemoLines())); }

// ---- Reports

void TForm1::Button5Click() {
    if (state_.FilePaths.empty()) {
        prompts_.ShowError("Pas de dossier listé !");
        return;
    }
    const std::string header = ReportHeaderAt(state_, FtpHost(), LocalNow());
    const StringList lines = ReportLinesOf(state_, header);
    const std::string folder = ReportsFolder();
    const std::string suggested = SuggestedReportFileName(header);
    const auto file = prompts_.AskSaveFile({"rap", "Rapport (*.rap)", "*.rap", folder, suggested}, hwnd_);
    if (!file) return;
    WriteFileReplacing(*file, TextFileBytes(lines));
}

void TForm1::Button6Click() {
    prompts_.ShowModal(dialogs_.warning, hwnd_);
    dialogs_.reportChooser.FormShow();
    if (prompts_.ShowModal(dialogs_.reportChooser, hwnd_) != ModalResult::OK) return;
    try {
        state_.ReportText =
            CompareReportFiles(dialogs_.reportChooser.ReportPaths[0], dialogs_.reportChooser.ReportPaths[1],
                               dialogs_.reportChooser.Tolerance())
                .text;
    } catch (const InvalidReport& e) {
        prompts_.ShowError(e.what());
        return;
    }
    dialogs_.report.ShowReport(hwnd_);
}

// A close asked during a walk or a rendering comes once it has unwound.
void TForm1::OnNoLongerBusy() {
    if (closeWhenIdle_) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void TForm1::SetCommandsEnabled(bool enabled) {
    for (Control* command : {&Button1, &Button2, &Button3, &Button4, &Button5, &Button6}) command->Enable(enabled);
}
