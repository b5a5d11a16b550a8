// varnolet-cli: the listing of the main window, for scripts and scheduled tasks.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "ftp/ftp_client_win.h"
#include "ftp/ftp_parallel_walk_win.h"
#include "inventory/audit.h"
#include "inventory/inventory_listing.h"
#include "listing/file_system_win.h"
#include "listing/listing_file_win.h"
#include "reports/report_io_win.h"
#include "ui/batch_options.h"
#include "win/files.h"
#include "win/locale_info.h"
#include "win/system_paths.h"
#include "win/text_encoding.h"

namespace {

enum ExitCode { Complete = 0, Incomplete = 1, Differences = 1, Failure = 2 };

void WriteBytes(DWORD stream, std::string_view bytes) {
    HANDLE handle = GetStdHandle(stream);
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return;
        bytes.remove_prefix(written);
    }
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

void Error(const std::string& text) { WriteMessage(STD_ERROR_HANDLE, text + "\n"); }

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Tells on standard error what the listing could not cover; true when something was missed.
bool ReportMissedItems(const TListingState& state, const StringList& unreadableFolders) {
    for (const auto& folder : unreadableFolders) Error("Dossier illisible, non listé : " + folder);
    std::size_t unreadableFiles = 0;
    for (std::size_t i = 0; i < state.FileDigests.size(); ++i) {
        if (state.FileDigests[i] == UnreadableDigest) {
            Error("Fichier illisible, MD5 non calculé : " + state.FilePaths[i]);
            ++unreadableFiles;
        }
    }
    if (unreadableFolders.empty() && unreadableFiles == 0) return false;
    Error("Liste incomplète : " + std::to_string(unreadableFolders.size()) + " dossier(s) et " +
          std::to_string(unreadableFiles) + " fichier(s) illisible(s).");
    return true;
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

// A certificate that the system does not trust goes on only with the fingerprint of --empreinte;
// otherwise the run ends, naming the fingerprint to pass once the user has checked it.
bool TrustGivenFingerprint(const FtpServerCertificate& certificate, const std::optional<std::string>& given) {
    const std::string where = certificate.host + " port " + std::to_string(certificate.port);
    if (given && *given == certificate.fingerprint) return true;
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
// time; a folder whose name no path can carry is left out and told as unreadable.
void WalkFtpFolder(const BatchCommand& command, TListingState& state, std::string& host, StringList& unreadableFolders) {
    const FtpFolderUrl& target = *command.ftp;
    FtpClient client;
    client.settings = {target.host, target.port, target.user, FtpPassword(), !command.activeMode, FtpTlsOf(command)};
    client.settings.mlsd = command.mlsd || state.FactsOn;
    client.onPlainFtp = [](const std::string& warning) { Error(warning); };
    client.trustCertificate = [&command](const FtpServerCertificate& certificate) {
        return TrustGivenFingerprint(certificate, command.trustedFingerprint);
    };
    host = target.host;
    state.IsFtp = true;
    state.FolderPath = target.folder;
    ConsoleProgress progress;
    FtpParallelRun run;
    run.connections = command.connections;
    run.filter = &command.filter;
    run.onNote = [](const std::string& note) { Error(note); };
    run.onProgress = [&progress](std::size_t folders, std::size_t files) { progress.Show(folders, files); };
    WalkFtpFolderInParallel(client, state, target.folder, LocalNow(), [] {}, run);
    unreadableFolders = std::move(run.unreachableFolders);
}

// Walks the folder named on the command line into state; nothing when it is no folder. filter,
// when given, leaves out what --exclure and --inclure say.
bool WalkFolder(const std::string& folder, bool digests, TListingState& state, StringList& unreadableFolders,
                const PathFilter* filter = nullptr, LocalWalk::KnownDigest knownDigest = {}) {
    state.FolderPath = AbsoluteFolderPath(folder);
    if (!IsFolder(state.FolderPath)) {
        Error("Le dossier « " + folder + " » est introuvable.");
        return false;
    }
    state.DigestsOn = digests;
    Win32FileSystem files;
    LocalWalk walk = MakeLocalWalk(state, files, [] {});
    walk.SetFilter(filter);
    walk.SetKnownDigests(std::move(knownDigest));
    walk.ListLocalFolder(state.FolderPath);
    unreadableFolders = walk.UnreadableFolders();
    return true;
}

void Output(const BatchCommand& command, const StringList& lines) {
    const std::string bytes = TextFileBytes(lines);
    if (command.output)
        WriteFileReplacing(*command.output, bytes);
    else
        WriteBytes(STD_OUTPUT_HANDLE, bytes);
}

// What a walk of the command's folder, local or FTP, found.
struct WalkResult {
    TListingState state;
    StringList unreadableFolders;
    std::string ftpHost;
};

// facts: the walk also keeps each file's size and UTC date (inventories); knownDigest: see LocalWalk.
std::optional<WalkResult> WalkCommandFolder(const BatchCommand& command, bool digests, bool facts = false,
                                            LocalWalk::KnownDigest knownDigest = {}) {
    WalkResult result;
    result.state.FactsOn = facts;
    result.state.DateTextsOn = !facts;
    if (command.ftp)
        WalkFtpFolder(command, result.state, result.ftpHost, result.unreadableFolders);
    else if (!WalkFolder(command.folder, digests, result.state, result.unreadableFolders, &command.filter,
                         std::move(knownDigest)))
        return std::nullopt;
    return result;
}

int RunList(const BatchCommand& command) {
    auto walk = WalkCommandFolder(command, command.options.showDigests);
    if (!walk) return Failure;
    if (command.output)
        WriteListingFile(*command.output, walk->state, command.options);
    else
        WriteBytes(STD_OUTPUT_HANDLE, ListingFileBytes(walk->state, command.options));
    return ReportMissedItems(walk->state, walk->unreadableFolders) ? Incomplete : Complete;
}

// A folder without any file still gets its report: the header alone, which compares like any other.
int RunReport(const BatchCommand& command) {
    auto walk = WalkCommandFolder(command, false);
    if (!walk) return Failure;
    BuildReport(walk->state, ReportHeaderAt(walk->state, walk->ftpHost, LocalNow()));
    Output(command, walk->state.ReportLines);
    return ReportMissedItems(walk->state, walk->unreadableFolders) ? Incomplete : Complete;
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
    auto walk = WalkCommandFolder(command, digests, true, std::move(known));
    if (!walk) return std::nullopt;
    complete = !ReportMissedItems(walk->state, walk->unreadableFolders);
    return InventoryOfListing(std::move(walk->state), InventoryComment(command.folder, UtcNowSeconds(), InventoryOptionsText(command),
                                                            command.ftp.has_value()));
}

int RunInventory(const BatchCommand& command) {
    std::optional<EarlierDigests> earlier;
    if (command.resumeFrom) earlier.emplace(ReadInventoryFile(*command.resumeFrom));
    bool complete = true;
    const auto inventory = ListedInventory(command, command.options.showDigests, complete, earlier ? &*earlier : nullptr);
    if (!inventory) return Failure;
    const std::string bytes = InventoryFileBytes(*inventory);
    if (command.output)
        WriteFileReplacing(*command.output, bytes);
    else
        WriteBytes(STD_OUTPUT_HANDLE, bytes);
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

// A report read from a report file, or made from an inventory file (compared by name and date).
Report ReadReportOrInventory(const std::string& path) {
    if (IsInventoryFile(path)) return ReportOfInventory(ReadInventoryFile(path), CurrentUtcToLocalTicks(), UserMonthNames());
    return ReadReportFile(path);
}

// The second operand of --comparer as a report: a report file, or a folder (local or FTP) listed
// now as --rapport would list it, without writing anything. complete is false when the folder
// could not be read in full.
std::optional<Report> SecondReport(const BatchCommand& command, bool& complete) {
    complete = true;
    if (!command.ftp && !IsFolder(AbsoluteFolderPath(command.reports[1]))) return ReadReportOrInventory(command.reports[1]);
    BatchCommand live = command;
    live.folder = command.reports[1];
    auto walk = WalkCommandFolder(live, false);
    if (!walk) return std::nullopt;
    complete = !ReportMissedItems(walk->state, walk->unreadableFolders);
    BuildReport(walk->state, ReportHeaderAt(walk->state, walk->ftpHost, LocalNow()));
    // Only the report's lines are needed now: a large folder's lists are let go before they are read.
    StringList().swap(walk->state.FilePaths);
    StringList().swap(walk->state.FileDates);
    return ParseReport(walk->state.ReportLines);
}

std::string DifferencesSummary(const ReportFilesComparison& c) {
    return std::to_string(c.onlyIn1) + " fichiers présents seulement dans le rapport 1, " + std::to_string(c.onlyIn2) +
           " seulement dans le rapport 2, " + std::to_string(c.modified) + " modifiés";
}

std::string AuditSummary(const AuditResult& audit) {
    return std::to_string(audit.newFiles.size()) + " nouveaux, " + std::to_string(audit.goneFiles.size()) + " disparus, " +
           std::to_string(audit.contentChanged.size()) + " au contenu modifié, " +
           std::to_string(audit.dateChanged.size()) + " à la date seule modifiée, " +
           std::to_string(audit.moved.size()) + " déplacés ou renommés";
}

// The description of an inventory in the audit's text: its first comment, or its file's name.
std::string InventoryDescription(const Inventory& inventory, const std::string& fileName) {
    return inventory.comments.empty() ? fileName : inventory.comments.front();
}

// The audit of two inventories, the second one a file or a folder listed now (with digests when
// the first one has them).
int RunAudit(const BatchCommand& command, const Inventory& a) {
    bool complete = true;
    std::optional<Inventory> b;
    const bool live = command.ftp || IsFolder(AbsoluteFolderPath(command.reports[1]));
    if (live) {
        BatchCommand listing = command;
        listing.folder = command.reports[1];
        listing.options.showDigests = HasDigests(a) && !command.ftp;
        b = ListedInventory(listing, listing.options.showDigests, complete);
        if (!b) return Failure;
    } else {
        b = ReadInventoryFile(command.reports[1]);
    }
    const AuditResult audit = AuditInventories(a, *b, LocaleNameKey, command.tolerance);
    if (command.auditFormat == BatchCommand::AuditFormat::Csv) {
        const std::string bytes = AuditCsvBytes(audit);
        if (command.output)
            WriteFileReplacing(*command.output, bytes);
        else
            WriteBytes(STD_OUTPUT_HANDLE, bytes);
    } else {
        Output(command, AuditText(audit, InventoryDescription(a, command.reports[0]),
                                  InventoryDescription(*b, command.reports[1])));
    }
    Error(AuditSummary(audit));
    if (!complete) {
        Error("La comparaison n'est pas sûre : le dossier n'a pas pu être lu en entier.");
        return Failure;
    }
    return audit.None() ? Complete : Differences;
}

int RunCompare(const BatchCommand& command) {
    try {
        if (IsInventoryFile(command.reports[0])) {
            const Inventory a = ReadInventoryFile(command.reports[0]);
            const bool secondIsReport =
                !command.ftp && !IsFolder(AbsoluteFolderPath(command.reports[1])) && !IsInventoryFile(command.reports[1]);
            if (!secondIsReport) return RunAudit(command, a);
        }
        if (command.auditFormat == BatchCommand::AuditFormat::Csv) {
            Error("L'option --format csv ne s'applique qu'à la comparaison de deux inventaires.");
            return Failure;
        }
        const Report report1 = ReadReportOrInventory(command.reports[0]);
        bool complete = true;
        const std::optional<Report> report2 = SecondReport(command, complete);
        if (!report2) return Failure;
        const ReportFilesComparison comparison = CompareReportsOfUser(report1, *report2, command.tolerance);
        Output(command, comparison.text);
        Error(DifferencesSummary(comparison));
        if (!complete) {
            Error("La comparaison n'est pas sûre : le dossier n'a pas pu être lu en entier.");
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
