// varnolet-cli: the listing of the main window, for scripts and scheduled tasks.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "ftp/ftp_client_win.h"
#include "ftp/ftp_certificates.h"
#include "ftp/ftp_parallel_walk_win.h"
#include "ftp/ftp_trust_file_win.h"
#include "inventory/audit.h"
#include "inventory/inventory_listing.h"
#include "listing/file_system_win.h"
#include "listing/listing_file_win.h"
#include "reports/report_io_win.h"
#include "ui/batch_options.h"
#include "win/files.h"
#include "win/locale_info.h"
#include "win/system_error.h"
#include "win/system_paths.h"
#include "win/text_encoding.h"

namespace {

enum ExitCode { Complete = 0, Incomplete = 1, Differences = 1, Failure = 2 };

// Writes all the bytes, however many pieces the system takes; false when it stops taking them.
bool WriteAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Messages: a standard error that cannot be written has nowhere to say so.
void WriteBytes(DWORD stream, std::string_view bytes) { WriteAll(GetStdHandle(stream), bytes); }

// The result on standard output: a listing cut short by a full disk or a closed pipe is a failure.
void WriteStandardOutput(std::string_view bytes) {
    SetLastError(ERROR_SUCCESS);
    if (!WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes)) {
        const DWORD error = GetLastError();
        throw std::runtime_error("La sortie standard n'a pas pu être écrite en entier" +
                                 (error == ERROR_SUCCESS ? std::string(".") : " : " + SystemErrorText(error) + "."));
    }
}

// The result in the --sortie file (replaced only once it is whole), or on standard output.
void WriteResult(const BatchCommand& command, const std::string& bytes) {
    if (command.output)
        WriteFileReplacing(*command.output, bytes);
    else
        WriteStandardOutput(bytes);
}

// Messages go to the console as Unicode, or into a redirection in the ANSI code page.
void WriteMessage(DWORD stream, const std::string& text) {
    HANDLE handle = GetStdHandle(stream);
    DWORD mode;
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = Utf8ToWide(text);
        DWORD written;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::string bytes;
    WriteBytes(stream, Utf8ToAnsi(text, bytes) ? bytes : text);
}

void Error(const std::string& text) { WriteMessage(STD_ERROR_HANDLE, WithNonBreakingSpaces(text) + "\n"); }

std::string Quoted(const std::string& text) { return text.empty() ? "aucun" : "« " + text + " »"; }

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string WithReason(const std::string& text, const std::string& reason) {
    return reason.empty() ? text : text + " (" + reason + ")";
}

// The password of an FTP listing: from the environment, or typed on the console without echo.
std::string FtpPassword() {
    if (const wchar_t* fromEnvironment = _wgetenv(L"VARNOLET_FTP_MOT_DE_PASSE")) return WideToUtf8(fromEnvironment);
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!input || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode))
        throw std::runtime_error("Mot de passe FTP absent : définissez la variable VARNOLET_FTP_MOT_DE_PASSE.");
    WriteMessage(STD_ERROR_HANDLE, "Mot de passe FTP : ");
    SetConsoleMode(input, (mode | ENABLE_LINE_INPUT) & ~ENABLE_ECHO_INPUT);
    wchar_t buffer[1024];
    DWORD got = 0;
    const BOOL read = ReadConsoleW(input, buffer, 1023, &got, nullptr);
    SetConsoleMode(input, mode);
    WriteMessage(STD_ERROR_HANDLE, "\n");
    std::wstring typed(buffer, read ? got : 0);
    while (!typed.empty() && (typed.back() == L'\n' || typed.back() == L'\r')) typed.pop_back();
    return WideToUtf8(typed);
}

FtpTls FtpTlsOf(const BatchCommand& command) {
    switch (command.tls) {
        case BatchTls::Require: return FtpTls::Require;
        case BatchTls::Off: return FtpTls::Off;
        case BatchTls::Try: break;
    }
    return FtpTls::Try;
}

// A certificate that the system does not trust goes on only with the fingerprint of --empreinte,
// or the one that the user trusted in the window ("FTP Certificats.txt"); otherwise the run ends,
// naming the fingerprint to pass once the user has checked it.
bool TrustGivenFingerprint(const FtpServerCertificate& certificate, const std::optional<std::string>& given,
                           const StringList& trustFile) {
    const std::string where = certificate.host + " port " + std::to_string(certificate.port);
    if (given && *given == certificate.fingerprint) return true;
    const std::optional<std::string> remembered = RememberedFingerprint(trustFile, certificate.host, certificate.port);
    if (!given && remembered) {
        if (*remembered == certificate.fingerprint) return true;
        throw FtpError(ChangedCertificateText(certificate.host, certificate.port, *remembered, certificate.fingerprint));
    }
    if (given)
        throw FtpError("Le certificat du serveur " + where + " n'a pas l'empreinte donnée par --empreinte : la connexion est "
                       "abandonnée.\nEmpreinte SHA-256 attendue : " + *given + "\nEmpreinte SHA-256 présentée : " + certificate.fingerprint);
    throw FtpError("Le certificat du serveur " + where + " n'est pas reconnu par le système : " + certificate.facts.problem +
                   ".\nSujet : " + certificate.facts.subject + "\nÉmetteur : " + certificate.facts.issuer +
                   "\nValide du " + certificate.facts.validFrom + " au " + certificate.facts.validUntil +
                   "\nEmpreinte SHA-256 : " + certificate.fingerprint +
                   "\nSi c'est bien le certificat de ce serveur, relancez avec --empreinte " + certificate.fingerprint);
}

// The progress of a long FTP listing on standard error, once a second at most, when it is a
// console (never in a redirection): folders listed and files found, on one line rewritten.
class ConsoleProgress {
public:
    ConsoleProgress() {
        DWORD mode;
        shown_ = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
        last_ = GetTickCount64();
    }
    ~ConsoleProgress() {
        if (written_) WriteMessage(STD_ERROR_HANDLE, "\n");
    }
    void Show(std::size_t folders, std::size_t files) {
        if (!shown_ || GetTickCount64() - last_ < 1000) return;
        last_ = GetTickCount64();
        written_ = true;
        WriteMessage(STD_ERROR_HANDLE, "\r" + std::to_string(folders) + " dossier(s) listé(s), " + std::to_string(files) +
                                           " fichier(s) trouvé(s)");
    }

private:
    bool shown_ = false, written_ = false;
    ULONGLONG last_ = 0;
};

// Lists an FTP folder as the chooser's pick of it would: same paths and dates, in the same order;
// with MLSD where the server offers it when --mlsd asked for it, and always for an inventory (its
// dates are then UTC to the second). The folders are reached by their paths, --connexions at a
// time. Entries that cannot be listed are left out and told on standard error; their folders make
// the listing incomplete, as folders that cannot be read do. A server that spoke TLS before (in
// "FTP Certificats.txt", which the run keeps up to date) and refuses it now ends the run.
// inventory: MLSD whenever offered. The files go to sink.
void WalkFtpFolder(const BatchCommand& command, bool inventory, TListingState& state, ListedFileSink& sink,
                   const WalkOptions& options, std::string& host, std::vector<UnreadableFolder>& unreadableFolders) {
    const FtpFolderUrl& target = *command.ftp;
    const std::string trustFilePath = FtpCertificatesFilePath();
    const StringList trustFile = ReadFtpCertificatesFile(trustFilePath);
    FtpClient client;
    client.settings = {target.host, target.port, target.user, FtpPassword(), !command.activeMode, FtpTlsOf(command)};
    client.settings.mlsd = command.mlsd || inventory;
    client.settings.tlsSpokenBefore = command.tls != BatchTls::Off && RememberedTls(trustFile, target.host, target.port);
    client.onPlainFtp = [](const std::string& warning) { Error(warning); };
    client.trustCertificate = [&command, &trustFile](const FtpServerCertificate& certificate) {
        return TrustGivenFingerprint(certificate, command.trustedFingerprint, trustFile);
    };
    client.onTlsEstablished = [&] {
        if (RememberedTls(trustFile, target.host, target.port)) return;
        try {
            WriteFileReplacing(trustFilePath, TextFileBytes(RememberTls(trustFile, target.host, target.port)));
        } catch (const std::exception& e) {
            Error(std::string("Avertissement : ce serveur chiffre, mais le programme ne pourra pas s'en souvenir. ") + e.what());
        }
    };
    host = target.host;
    state.IsFtp = true;
    state.FolderPath = target.folder;
    const auto leftOut = [&](const std::string& folder, const std::string& line, const std::string& why) {
        const std::string shown = folder.empty() ? "(dossier de connexion)" : folder;
        Error("Entrée laissée de côté dans le dossier « " + shown + " » : " + why + (why.ends_with('.') ? "" : ".") +
              " Ligne : « " + line + " »");
        const std::string reason = why.ends_with('.') ? why.substr(0, why.size() - 1) : why;
        if (unreadableFolders.empty() || unreadableFolders.back().path != folder)
            unreadableFolders.push_back({folder, "lu en partie : une entrée laissée de côté (" + reason + ")"});
    };
    ConsoleProgress progress;
    FtpParallelRun run;
    run.connections = command.connections;
    run.filter = &command.filter;
    run.onNote = [](const std::string& note) { Error(note); };
    run.onProgress = [&progress](std::size_t folders, std::size_t files) { progress.Show(folders, files); };
    run.onUnreadable = leftOut;
    try {
        const CancelToken notCancelled;
        WalkFtpFolderInParallel(client, sink, options, notCancelled, target.folder, LocalNow(), [] {}, run);
    } catch (const FtpDowngradeError& e) {
        throw FtpDowngradeError(std::string(e.what()) + "\r\nPour lister ce serveur sans chiffrement malgré tout : --sans-tls.");
    }
    for (auto& folder : run.unreachableFolders)
        unreadableFolders.push_back({std::move(folder), "aucun chemin ne peut nommer ce dossier"});
}

// What a walk of the command's folder, local or FTP, found, and what it could not read.
struct WalkResult {
    TListingState state;
    std::vector<UnreadableFolder> unreadableFolders;
    std::vector<UnreadableFile> unreadableFiles;
    StringList skippedLinks;
    std::string ftpHost;
    bool rootUnreadable = false;   // the listed folder itself could not be opened
};

// Tells on standard error what the listing could not cover; true when something was missed.
bool ReportMissedItems(const WalkResult& walk) {
    for (const auto& link : walk.skippedLinks) Error("Lien vers un dossier déjà parcouru ou parent, non suivi : " + link);
    for (const auto& folder : walk.unreadableFolders)
        Error(WithReason("Dossier illisible, non listé : " + (folder.path.empty() ? "(dossier de connexion)" : folder.path),
                         folder.reason));
    for (const auto& file : walk.unreadableFiles)
        Error(WithReason("Fichier illisible, MD5 non calculé : " + file.path, file.reason));
    if (walk.unreadableFolders.empty() && walk.unreadableFiles.empty()) return false;
    Error("Liste incomplète : " + std::to_string(walk.unreadableFolders.size()) + " dossier(s) et " +
          std::to_string(walk.unreadableFiles.size()) + " fichier(s) illisible(s).");
    return true;
}

// An inventory of a folder that could not be read at all would say that every file is gone.
void RefuseUnreadableRoot(const WalkResult& walk, const std::string& folder) {
    if (walk.rootUnreadable)
        throw std::runtime_error(WithReason("Le dossier « " + folder + " » ne peut pas être lu",
                                            walk.unreadableFolders.front().reason) + ".");
}

// Walks the folder named on the command line into sink; false when it is no folder. filter, when
// given, leaves out what --exclure and --inclure say.
bool WalkFolder(const std::string& folder, const WalkOptions& options, ListedFileSink& sink, WalkResult& result,
                const PathFilter* filter = nullptr, LocalWalk::KnownDigest knownDigest = {}) {
    TListingState& state = result.state;
    state.FolderPath = AbsoluteFolderPath(folder);
    if (!IsFolder(state.FolderPath)) {
        Error("Le dossier « " + folder + " » est introuvable.");
        return false;
    }
    Win32FileSystem files;
    const CancelToken notCancelled;
    LocalWalk walk = MakeLocalWalk(sink, options, notCancelled, files, [] {});
    walk.SetFilter(filter);
    walk.SetKnownDigests(std::move(knownDigest));
    walk.ListLocalFolder(state.FolderPath);
    result.unreadableFolders = walk.UnreadableFoldersWithReasons();
    result.unreadableFiles = walk.UnreadableFiles();
    result.skippedLinks = walk.SkippedLinks();
    result.rootUnreadable = walk.RootUnreadable();
    return true;
}

void Output(const BatchCommand& command, const StringList& lines) { WriteResult(command, TextFileBytes(lines)); }

// facts: for an inventory (no date texts; MLSD whenever offered); knownDigest: see LocalWalk. The
// files go to sink, or without one into the result's lists.
std::optional<WalkResult> WalkCommandFolder(const BatchCommand& command, bool digests, bool facts = false,
                                            LocalWalk::KnownDigest knownDigest = {}, ListedFileSink* sink = nullptr) {
    WalkResult result;
    const WalkOptions options{.dateTexts = !facts, .digests = digests && !command.ftp};
    ListingStateSink lists(result.state, options);
    ListedFileSink& files = sink ? *sink : lists;
    if (command.ftp)
        WalkFtpFolder(command, facts, result.state, files, options, result.ftpHost, result.unreadableFolders);
    else if (!WalkFolder(command.folder, options, files, result, &command.filter, std::move(knownDigest)))
        return std::nullopt;
    return result;
}

int RunList(const BatchCommand& command) {
    auto walk = WalkCommandFolder(command, command.options.showDigests);
    if (!walk) return Failure;
    if (command.output)
        WriteListingFile(*command.output, walk->state, command.options);
    else
        WriteStandardOutput(ListingFileBytes(walk->state, command.options));
    return ReportMissedItems(*walk) ? Incomplete : Complete;
}

// A folder without any file still gets its report: the header alone, which compares like any other.
int RunReport(const BatchCommand& command) {
    auto walk = WalkCommandFolder(command, false);
    if (!walk) return Failure;
    Output(command, ReportLinesOf(walk->state, ReportHeaderAt(walk->state, walk->ftpHost, LocalNow())));
    return ReportMissedItems(*walk) ? Incomplete : Complete;
}

std::int64_t UtcNowSeconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return SecondsSince1970FromTicks(static_cast<std::int64_t>((std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime));
}

// An inventory file named on the command line; InvalidInventory when it cannot be read or is none.
Inventory ReadInventoryFile(const std::string& path) {
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes) throw InvalidInventory("L'inventaire « " + path + " » ne peut pas être lu.");
    return ParseInventory(*bytes, path);
}

// The inventory of the command's folder, listed now; nothing when the folder is not there. complete
// is false when the listing missed folders or files.
std::optional<Inventory> ListedInventory(const BatchCommand& command, bool digests, bool& complete,
                                         EarlierDigests* earlier = nullptr) {
    LocalWalk::KnownDigest known;
    if (earlier) known = [earlier](std::string_view path, const FileFacts& facts) { return earlier->Take(path, facts); };
    InventorySink inventory(command.ftp ? command.ftp->folder : AbsoluteFolderPath(command.folder));
    auto walk = WalkCommandFolder(command, digests, true, std::move(known), &inventory);
    if (!walk) return std::nullopt;
    complete = !ReportMissedItems(*walk);
    RefuseUnreadableRoot(*walk, command.folder);
    return std::move(inventory).Finish(
        InventoryComment(command.folder, UtcNowSeconds(), InventoryOptionsText(command), command.ftp.has_value()),
        walk->unreadableFolders);
}

// The same folder as Windows names folders: letter case ignored, with or without a final "\".
bool SameFolder(const std::string& a, const std::string& b) {
    if (IsFtpUrl(a) || IsFtpUrl(b)) {
        auto trimmed = [](std::string url) {
            while (url.ends_with('/')) url.pop_back();
            return url;
        };
        return trimmed(a) == trimmed(b);
    }
    auto system = [](const std::string& folder) {
        std::wstring path = Utf8ToWide(AbsoluteFolderPath(folder));
        while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
        return path;
    };
    const std::wstring pathA = system(a), pathB = system(b);
    return CompareStringOrdinal(pathA.data(), static_cast<int>(pathA.size()), pathB.data(),
                                static_cast<int>(pathB.size()), TRUE) == CSTR_EQUAL;
}

// Digests are taken over only from an inventory of the same folder under the same filters: another
// folder's files of the same path, size and date are other files.
void CheckResumeSource(const BatchCommand& command, const Inventory& earlier) {
    const std::string& file = *command.resumeFrom;
    const auto origin = earlier.comments.empty() ? std::nullopt : ParseInventoryComment(earlier.comments.front());
    if (!origin)
        throw std::runtime_error("L'inventaire « " + file + " » ne dit pas de quel dossier il est (sa première ligne "
                                 "n'est pas celle de Varnolet) : ses empreintes ne sont pas reprises.");
    if (!SameFolder(origin->folder, command.folder))
        throw std::runtime_error("L'inventaire « " + file + " » est celui du dossier « " + origin->folder + " », pas de « " +
                                 command.folder + " » : ses empreintes ne sont pas reprises.");
    const std::string earlierFilters = FilterOptionsOf(origin->options);
    const std::string filters = FilterOptionsOf(InventoryOptionsText(command));
    if (earlierFilters != filters)
        throw std::runtime_error("L'inventaire « " + file + " » a été fait avec d'autres filtres (" + Quoted(earlierFilters) +
                                 ") que celui-ci (" + Quoted(filters) + ") : ses empreintes ne sont pas reprises.");
}

int RunInventory(const BatchCommand& command) {
    std::optional<EarlierDigests> earlier;
    if (command.resumeFrom) {
        Inventory earlierInventory = ReadInventoryFile(*command.resumeFrom);
        CheckResumeSource(command, earlierInventory);
        earlier.emplace(std::move(earlierInventory));
    }
    bool complete = true;
    const auto inventory = ListedInventory(command, command.options.showDigests, complete, earlier ? &*earlier : nullptr);
    if (!inventory) return Failure;
    WriteResult(command, InventoryFileBytes(*inventory));
    return complete ? Complete : Incomplete;
}

// Whether a file is an inventory, from its start alone (its header comes first).
bool IsInventoryFile(const std::string& path) {
    HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string start(64 * 1024, '\0');
    DWORD read = 0;
    const BOOL done = ReadFile(file, start.data(), static_cast<DWORD>(start.size()), &read, nullptr);
    CloseHandle(file);
    start.resize(done ? read : 0);
    return LooksLikeInventory(start);
}

bool Exists(const std::string& path) { return GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool EndsWithIgnoringCase(const std::string& text, std::string_view end) {
    if (text.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        const char c = text[text.size() - end.size() + i];
        if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != end[i]) return false;
    }
    return true;
}

// What an operand of --comparer is: an inventory by its header, a report by its name, a folder.
enum class Operand { Inventory, Report, Folder, Ftp };

Operand OperandKind(const std::string& path, bool second) {
    if (IsFolder(AbsoluteFolderPath(path))) {
        if (second) return Operand::Folder;
        throw std::runtime_error("« " + path + " » est un dossier : le premier terme de --comparer est un rapport ou un "
                                 "inventaire.");
    }
    if (!Exists(path)) {
        const bool file = !second || EndsWithIgnoringCase(path, ".rap") || EndsWithIgnoringCase(path, ".csv");
        throw std::runtime_error((file ? "Le fichier « " : "Le dossier « ") + path + " » est introuvable.");
    }
    if (IsInventoryFile(path)) return Operand::Inventory;
    if (EndsWithIgnoringCase(path, ".rap")) return Operand::Report;
    throw std::runtime_error("Le fichier « " + path + " » n'est ni un inventaire ni un rapport.");
}

// The output must never replace what is being compared: the reference would be lost.
void RefuseOutputOverInput(const BatchCommand& command) {
    if (!command.output || !Exists(*command.output)) return;
    Win32FileSystem files;
    const auto output = files.Identity(AbsoluteFolderPath(*command.output));
    if (!output) return;
    for (const std::string& input : command.reports)
        if (files.Identity(AbsoluteFolderPath(input)) == output)
            throw std::runtime_error("Le fichier de sortie « " + *command.output + " » est aussi un des fichiers comparés (« " +
                                     input + " ») : il n'est pas remplacé.");
}

// A report file named on the command line; the message names it.
Report ReadNamedReport(const std::string& path) {
    try {
        return ReadReportFile(path);
    } catch (const InvalidReport&) {
        throw std::runtime_error("Le rapport « " + path + " » est invalide : il ne peut pas être lu ou n'a aucune ligne.");
    }
}

// A report read from a report file, or made from an inventory file (compared by name and date).
Report ReadReportOrInventory(const std::string& path, Operand kind) {
    if (kind == Operand::Inventory) return ReportOfInventory(ReadInventoryFile(path), CurrentUtcToLocalTicks(), UserMonthNames());
    return ReadNamedReport(path);
}

// The second operand of --comparer as a report: a report or inventory file, or a folder (local or
// FTP) listed now as --rapport would list it, without writing anything. complete is false when the
// folder could not be read in full.
std::optional<Report> SecondReport(const BatchCommand& command, Operand kind, bool& complete) {
    complete = true;
    if (kind == Operand::Report || kind == Operand::Inventory) return ReadReportOrInventory(command.reports[1], kind);
    BatchCommand live = command;
    live.folder = command.reports[1];
    auto walk = WalkCommandFolder(live, false);
    if (!walk) return std::nullopt;
    complete = !ReportMissedItems(*walk);
    const StringList lines = ReportLinesOf(walk->state, ReportHeaderAt(walk->state, walk->ftpHost, LocalNow()));
    // Only the report's lines are needed now: a large folder's lists are let go before they are read.
    StringList().swap(walk->state.FilePaths);
    StringList().swap(walk->state.FileDates);
    return ParseReport(lines);
}

std::string DifferencesSummary(const ReportFilesComparison& c) {
    return std::to_string(c.onlyIn1) + " fichiers présents seulement dans le rapport 1, " + std::to_string(c.onlyIn2) +
           " seulement dans le rapport 2, " + std::to_string(c.modified) + " modifiés";
}

std::string AuditSummary(const AuditResult& audit) {
    return std::to_string(audit.newFiles.size()) + " nouveaux, " + std::to_string(audit.goneFiles.size()) + " disparus, " +
           std::to_string(audit.contentChanged.size()) + " au contenu modifié, " +
           std::to_string(audit.dateChanged.size()) + " à la date seule modifiée, " +
           std::to_string(audit.moved.size()) + " déplacés ou renommés, " + std::to_string(audit.unverified.size()) +
           " non vérifiés";
}

// The description of an inventory in the audit's text: its first comment, or its file's name.
std::string InventoryDescription(const Inventory& inventory, const std::string& fileName) {
    return inventory.comments.empty() ? fileName : inventory.comments.front();
}

const char* const NotWhole = "La comparaison n'est pas sûre : le dossier n'a pas pu être lu en entier.";

// The audit of two inventories, the second one a file or a folder listed now (with digests when
// the first one has them). Files that either side could not read make it a failure once written:
// a nightly script then keeps its reference.
int RunAudit(const BatchCommand& command, const Inventory& a, Operand second) {
    bool complete = true;
    std::optional<Inventory> b;
    if (second == Operand::Inventory) {
        b = ReadInventoryFile(command.reports[1]);
    } else {
        BatchCommand listing = command;
        listing.folder = command.reports[1];
        listing.options.showDigests = HasDigests(a) && !command.ftp;
        b = ListedInventory(listing, listing.options.showDigests, complete);
        if (!b) return Failure;
    }
    const AuditResult audit = AuditInventories(a, *b, LocaleNameKey, command.tolerance);
    const StringList warnings = AuditWarnings(a, *b);
    if (command.auditFormat == BatchCommand::AuditFormat::Csv)
        WriteResult(command, AuditCsvBytes(audit));
    else
        Output(command, AuditText(audit, InventoryDescription(a, command.reports[0]),
                                  InventoryDescription(*b, command.reports[1]), warnings));
    for (const auto& warning : warnings) Error("Attention : " + warning);
    Error(AuditSummary(audit));
    if (!complete) Error(NotWhole);
    if (!audit.unverified.empty())
        Error(std::to_string(audit.unverified.size()) +
              " fichier(s) non vérifié(s) : l'audit n'est pas complet (voir « Non vérifiés »).");
    if (!complete || !audit.unverified.empty()) return Failure;
    return audit.None() ? Complete : Differences;
}

int RunCompare(const BatchCommand& command) {
    try {
        RefuseOutputOverInput(command);
        const Operand first = OperandKind(command.reports[0], false);
        const Operand second = command.ftp ? Operand::Ftp : OperandKind(command.reports[1], true);
        if (first == Operand::Inventory && second != Operand::Report)
            return RunAudit(command, ReadInventoryFile(command.reports[0]), second);
        if (command.auditFormat == BatchCommand::AuditFormat::Csv) {
            Error("L'option --format csv ne s'applique qu'à la comparaison de deux inventaires.");
            return Failure;
        }
        const Report report1 = ReadReportOrInventory(command.reports[0], first);
        bool complete = true;
        const std::optional<Report> report2 = SecondReport(command, second, complete);
        if (!report2) return Failure;
        const ReportFilesComparison comparison = CompareReportsOfUser(report1, *report2, command.tolerance);
        Output(command, comparison.text);
        Error(DifferencesSummary(comparison));
        if (!complete) {
            Error(NotWhole);
            return Failure;
        }
        return comparison.differ ? Differences : Complete;
    } catch (const InvalidReport& e) {
        Error(e.what());
        return Failure;
    } catch (const InvalidInventory& e) {
        Error(e.what());
        return Failure;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(WideToUtf8(argv[i]));
    try {
        const BatchCommand command = ParseBatchArguments(arguments);
        if (command.kind == BatchCommand::Help) {
            WriteMessage(STD_OUTPUT_HANDLE, BatchUsageText());
            return Complete;
        }
        if (command.kind == BatchCommand::Report) return RunReport(command);
        if (command.kind == BatchCommand::Compare) return RunCompare(command);
        if (command.kind == BatchCommand::Inventory) return RunInventory(command);
        return RunList(command);
    } catch (const BatchUsageError& e) {
        Error(e.what());
        Error("« varnolet-cli --aide » affiche l'aide.");
        return Failure;
    } catch (const std::exception& e) {
        Error(e.what());
        return Failure;
    }
}
