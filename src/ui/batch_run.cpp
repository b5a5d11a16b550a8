#include "ui/batch_run.h"

#include <stdexcept>

#include "inventory/audit.h"
#include "inventory/inventory_listing.h"
#include "listing/listing_date.h"
#include "reports/report_file.h"
#include "text/strings.h"

namespace {


std::string Quoted(const std::string& text) { return text.empty() ? "aucun" : "« " + text + " »"; }

std::string WithReason(const std::string& text, const std::string& reason) {
    return reason.empty() ? text : text + " (" + reason + ")";
}

// The folder a command walks: where the paths of its files start, and how it is named.
struct WalkedFolder {
    std::string path;   // local: absolute; FTP: below the login folder, "\" between names ("" for it)
    bool isFtp = false;
    std::string ftpHost;
};

class Run {
public:
    explicit Run(BatchEnvironment& environment)
        : output_(environment.output), files_(environment.files), clock_(environment.clock), environment_(environment) {}

    int List(const BatchCommand& command);
    int Report(const BatchCommand& command);
    int Inventory(const BatchCommand& command);
    int Compare(const BatchCommand& command);

private:
    enum class Operand { Inventory, Report, Folder, Ftp };

    void Error(const std::string& text) { output_.Message(text); }
    std::optional<WalkedFolder> FolderOf(const BatchCommand& command, const std::string& folder);
    WalkReport Walk(const BatchCommand& command, const WalkedFolder& folder, const WalkRequest& request, ListedFileSink& sink);
    bool ReportMissedItems(const WalkReport& walk);
    void RefuseUnreadableRoot(const WalkReport& walk, const std::string& folder);
    std::string ReportHeaderNow(const WalkedFolder& folder);
    std::vector<std::string> InventoryComments(const BatchCommand& command);

    // Writes lines as a text file of the program: the result's one place for "file or standard output".
    void WriteLines(const BatchCommand& command, const StringList& lines);
    void WriteBytes(const BatchCommand& command, std::string_view bytes);

    ::Inventory ReadInventoryFile(const std::string& path, const InventoryFileReader::OnEntry& onEntry);
    ::Inventory ReadInventoryFile(const std::string& path);
    std::optional<std::string> ReadReportFile(const std::string& path,
                                              const std::function<void(const ReportEntryView&)>& onEntry);
    std::string CheckedReportHeader(const std::string& path);
    std::int64_t UtcToLocalTicksOfReport(const std::string& header);
    std::string ReadReportOrInventory(const std::string& path, Operand kind, std::int64_t utcToLocalTicks,
                                      const std::function<void(const ReportEntryView&)>& onEntry);
    std::string InvalidDateMessage(const BatchCommand& command, const InvalidReportDate& fault);
    bool IsInventoryFile(const std::string& path);
    Operand OperandKind(const std::string& path, bool second);
    void RefuseOutputOverInput(const BatchCommand& command);
    bool SameFolder(const std::string& a, const std::string& b);
    void CheckResumeSource(const BatchCommand& command, const ::Inventory& earlier);
    std::optional<::Inventory> ListedInventory(const BatchCommand& command, bool digests, bool& complete);
    std::optional<::Report> SecondReport(const BatchCommand& command, Operand kind, std::int64_t utcToLocalTicks,
                                         bool& complete);
    int Audit(const BatchCommand& command, Operand second);

    BatchOutput& output_;
    BatchFiles& files_;
    BatchClock& clock_;
    BatchEnvironment& environment_;
};

// The folder named on the command line; nothing (and a message) when it is no folder.
std::optional<WalkedFolder> Run::FolderOf(const BatchCommand& command, const std::string& folder) {
    if (command.ftp) return WalkedFolder{command.ftp->folder, true, command.ftp->host};
    WalkedFolder walked{files_.AbsolutePath(folder), false, {}};
    if (!files_.IsFolder(walked.path)) {
        Error("Le dossier « " + folder + " » est introuvable.");
        return std::nullopt;
    }
    return walked;
}

// A walk that the run's stop cut short throws BatchInterrupted: what it handed on is not the tree.
WalkReport Run::Walk(const BatchCommand& command, const WalkedFolder& folder, const WalkRequest& request,
                     ListedFileSink& sink) {
    WalkReport report;
    if (folder.isFtp) {
        report.ftpHost = folder.ftpHost;
        WalkRequest onServer = request;
        onServer.options.digests = false;   // a server's files are not read
        environment_.ftp.Walk(command, onServer, environment_.password, output_, sink, report);
    } else {
        LocalWalk walk(sink, request.options, environment_.stop,
                       {environment_.walkedFiles, [] {}, clock_.Months(), clock_.UtcToLocalTicks()});
        walk.SetFilter(request.filter);
        walk.SetKnownDigests(request.knownDigest);
        walk.ListLocalFolder(folder.path);
        report.unreadableFolders = walk.UnreadableFoldersWithReasons();
        report.unreadableFiles = walk.UnreadableFiles();
        report.skippedLinks = walk.SkippedLinks();
        report.escapedNames = walk.EscapedNames();
        report.rootUnreadable = walk.RootUnreadable();
    }
    if (environment_.stop.Requested()) throw BatchInterrupted();
    return report;
}

// Tells on standard error what the listing could not cover; true when something was missed.
bool Run::ReportMissedItems(const WalkReport& walk) {
    for (const auto& link : walk.skippedLinks) Error("Lien vers un dossier déjà parcouru ou parent, non suivi : " + link);
    for (const auto& name : walk.escapedNames)
        Error("Nom écrit avec des échappements « <…> » (il ne s'écrit pas exactement en UTF-8, ou se confondrait avec un "
              "autre nom de son dossier) : " + name);
    for (const auto& folder : walk.unreadableFolders)
        Error(WithReason("Dossier illisible, non listé : " + (folder.path.empty() ? "(dossier de connexion)" : folder.path),
                         folder.reason));
    for (const auto& file : walk.unreadableFiles) Error(WithReason("Fichier illisible, MD5 non calculé : " + file.path, file.reason));
    if (walk.unreadableFolders.empty() && walk.unreadableFiles.empty()) return false;
    Error("Liste incomplète : " + std::to_string(walk.unreadableFolders.size()) + " dossier(s) et " +
          std::to_string(walk.unreadableFiles.size()) + " fichier(s) illisible(s).");
    return true;
}

// An inventory of a folder that could not be read at all would say that every file is gone.
void Run::RefuseUnreadableRoot(const WalkReport& walk, const std::string& folder) {
    if (walk.rootUnreadable)
        throw std::runtime_error(WithReason("Le dossier « " + folder + " » ne peut pas être lu", walk.unreadableFolders.front().reason) +
                                 ".");
}

std::string Run::ReportHeaderNow(const WalkedFolder& folder) {
    return ReportHeader(FolderLabel(folder.path, folder.isFtp, folder.ftpHost), ListingDateFormat(clock_.LocalNow(), clock_.Months()));
}

std::vector<std::string> Run::InventoryComments(const BatchCommand& command) {
    return {InventoryComment(command.folder, clock_.UtcNowSeconds(), InventoryOptionsText(command), command.ftp.has_value())};
}

void Run::WriteLines(const BatchCommand& command, const StringList& lines) {
    const auto result = output_.OpenResult(command.output);
    TextFileStream text(*result, files_);
    for (const auto& line : lines) text.AddLine(line);
    text.Finish();
    result->Commit();
}

void Run::WriteBytes(const BatchCommand& command, std::string_view bytes) {
    const auto result = output_.OpenResult(command.output);
    result->Write(bytes);
    result->Commit();
}

int Run::List(const BatchCommand& command) {
    const auto folder = FolderOf(command, command.folder);
    if (!folder) return BatchFailure;
    const auto result = output_.OpenResult(command.output);
    TextFileStream text(*result, files_);
    ListingLineSink lines(text, command.options, folder->path, folder->isFtp);
    const WalkReport walk = Walk(command, *folder, {{true, command.options.showDigests}, false, &command.filter, {}}, lines);
    text.Finish();
    result->Commit();
    return ReportMissedItems(walk) ? BatchIncomplete : BatchComplete;
}

// A folder without any file still gets its report: the header alone, which compares like any other.
int Run::Report(const BatchCommand& command) {
    const auto folder = FolderOf(command, command.folder);
    if (!folder) return BatchFailure;
    const auto result = output_.OpenResult(command.output);
    TextFileStream text(*result, files_);
    text.AddLine(ReportHeaderNow(*folder));
    ReportSink lines(folder->path, [&text](std::string&& line) { text.AddLine(line); });
    const WalkReport walk = Walk(command, *folder, {{true, false}, false, &command.filter, {}}, lines);
    text.Finish();
    result->Commit();
    return ReportMissedItems(walk) ? BatchIncomplete : BatchComplete;
}

// An inventory file named on the command line, read piece by piece: each entry handed to onEntry,
// the comments and folders not read returned. InvalidInventory when it cannot be read or is none.
::Inventory Run::ReadInventoryFile(const std::string& path, const InventoryFileReader::OnEntry& onEntry) {
    InventoryFileReader reader(path, onEntry);
    if (!files_.ReadInPieces(path, [&reader](std::string_view piece) { reader.Add(piece); }))
        throw InvalidInventory("L'inventaire « " + path + " » ne peut pas être lu.");
    return reader.Finish();
}

// The same, entries kept.
::Inventory Run::ReadInventoryFile(const std::string& path) {
    InventoryEntries entries;
    ::Inventory inventory = ReadInventoryFile(path, [&entries](const InventoryEntryView& entry) { entries.push_back(entry); });
    inventory.entries = std::move(entries);
    return inventory;
}

// The same folder as the system names folders: letter case ignored, with or without a final "\".
bool Run::SameFolder(const std::string& a, const std::string& b) {
    if (IsFtpUrl(a) || IsFtpUrl(b)) {
        auto trimmed = [](std::string url) {
            while (url.ends_with('/')) url.pop_back();
            return url;
        };
        return trimmed(a) == trimmed(b);
    }
    return files_.SameFolderPath(files_.AbsolutePath(a), files_.AbsolutePath(b));
}

// Digests are taken over only from an inventory of the same folder under the same filters: another
// folder's files of the same path, size and date are other files.
void Run::CheckResumeSource(const BatchCommand& command, const ::Inventory& earlier) {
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

int Run::Inventory(const BatchCommand& command) {
    std::optional<EarlierInventory> earlier;
    if (command.resumeFrom) {
        ::Inventory earlierInventory = ReadInventoryFile(*command.resumeFrom);
        CheckResumeSource(command, earlierInventory);
        earlier.emplace(std::move(earlierInventory));
    }
    const auto folder = FolderOf(command, command.folder);
    if (!folder) return BatchFailure;
    WalkRequest request{{false, command.options.showDigests}, true, &command.filter, {}};
    if (earlier)
        request.knownDigest = [&earlier](std::string_view path, const FileFacts& facts) {
            return earlier->TakeDigest(path, facts);
        };
    const auto result = output_.OpenResult(command.output);
    InventoryRecordSink records(*result, InventoryComments(command), folder->path, earlier ? &*earlier : nullptr);
    const WalkReport walk = Walk(command, *folder, request, records);
    const bool complete = !ReportMissedItems(walk);
    RefuseUnreadableRoot(walk, command.folder);
    records.Finish(walk.unreadableFolders, walk.unreadableFiles);
    result->Commit();
    return complete ? BatchComplete : BatchIncomplete;
}

// Whether a file is an inventory, from its start alone (its header comes first).
bool Run::IsInventoryFile(const std::string& path) {
    const auto start = files_.ReadStart(path, 64 * 1024);
    return start && LooksLikeInventory(*start);
}

// What an operand of --comparer is: an inventory by its header, a report by its name, a folder.
Run::Operand Run::OperandKind(const std::string& path, bool second) {
    if (files_.IsFolder(files_.AbsolutePath(path))) {
        if (second) return Operand::Folder;
        throw std::runtime_error("« " + path + " » est un dossier : le premier terme de --comparer est un rapport ou un "
                                 "inventaire.");
    }
    if (!files_.Exists(path)) {
        const bool file = !second || EndsWithIgnoringAsciiCase(path, ".rap") || EndsWithIgnoringAsciiCase(path, ".csv");
        throw std::runtime_error((file ? "Le fichier « " : "Le dossier « ") + path + " » est introuvable.");
    }
    if (IsInventoryFile(path)) return Operand::Inventory;
    if (EndsWithIgnoringAsciiCase(path, ".rap")) return Operand::Report;
    throw std::runtime_error("Le fichier « " + path + " » n'est ni un inventaire ni un rapport.");
}

// The output must never replace what is being compared: the reference would be lost.
void Run::RefuseOutputOverInput(const BatchCommand& command) {
    if (!command.output || !files_.Exists(*command.output)) return;
    for (const std::string& input : command.reports)
        if (files_.SameFile(*command.output, input))
            throw std::runtime_error("Le fichier de sortie « " + *command.output + " » est aussi un des fichiers comparés (« " +
                                     input + " ») : il n'est pas remplacé.");
}

// A report file read piece by piece: each entry handed to onEntry, its header returned; nothing
// when it cannot be read or has no line at all. A file cut or damaged is refused, naming it.
std::optional<std::string> Run::ReadReportFile(const std::string& path,
                                               const std::function<void(const ReportEntryView&)>& onEntry) {
    std::optional<std::string> header;
    TextFileLineReader lines(files_, [&header, &onEntry](std::string_view line) {
        if (header) onEntry(SplitReportEntry(line));
        else header.emplace(line);
    });
    if (!files_.ReadInPieces(path, [&lines](std::string_view piece) { lines.Add(piece); })) return std::nullopt;
    lines.Finish();
    if (const std::string damage = ReportDamage(lines.Ending()); !damage.empty())
        throw std::runtime_error("Le rapport « " + path + " » est endommagé : " + damage);
    return header;
}

std::string InvalidReportFileMessage(const std::string& path) {
    return "Le rapport « " + path + " » est invalide : il ne peut pas être lu ou n'a aucune ligne.";
}

// A report file read once for its faults, before anything else is read or walked; its header.
std::string Run::CheckedReportHeader(const std::string& path) {
    const std::optional<std::string> header = ReadReportFile(path, [](const ReportEntryView&) {});
    if (!header) throw std::runtime_error(InvalidReportFileMessage(path));
    return *header;
}

// The offset of local time that was in force when a report was made (the moment its header names):
// an inventory's UTC dates shifted by it are the dates that report would have shown for its files.
// The present offset when the header names no moment.
std::int64_t Run::UtcToLocalTicksOfReport(const std::string& header) {
    try {
        return clock_.UtcToLocalTicksAt(ParseReportDate(ReportHeaderMomentText(header), clock_.Months()));
    } catch (const InvalidReport&) {
        return clock_.UtcToLocalTicks();
    }
}

// A report file, or an inventory file read as a report (compared by name and date, its UTC dates
// shifted by utcToLocalTicks): each entry handed to onEntry in the file's order; the header returned.
std::string Run::ReadReportOrInventory(const std::string& path, Operand kind, std::int64_t utcToLocalTicks,
                                       const std::function<void(const ReportEntryView&)>& onEntry) {
    if (kind == Operand::Inventory) {
        const MonthNames months = clock_.Months();
        const ::Inventory inventory = ReadInventoryFile(path, [&](const InventoryEntryView& entry) {
            onEntry({entry.path, ReportDateTextOf(entry.facts, utcToLocalTicks, months)});
        });
        return ReportHeaderOf(inventory);
    }
    const std::optional<std::string> header = ReadReportFile(path, onEntry);
    if (!header) throw std::runtime_error(InvalidReportFileMessage(path));
    return *header;
}

// The inventory of the command's folder, listed now; nothing when the folder is not there.
// complete is false when the listing missed folders or files.
std::optional<::Inventory> Run::ListedInventory(const BatchCommand& command, bool digests, bool& complete) {
    const auto folder = FolderOf(command, command.folder);
    if (!folder) return std::nullopt;
    InventorySink entries(folder->path);
    const WalkReport walk = Walk(command, *folder, {{false, digests}, true, &command.filter, {}}, entries);
    complete = !ReportMissedItems(walk);
    RefuseUnreadableRoot(walk, command.folder);
    return std::move(entries).Finish(InventoryComments(command).front(), walk.unreadableFolders);
}

// The second operand of --comparer as a report: a report or inventory file (its dates shifted by
// utcToLocalTicks), or a folder (local or FTP) listed now as --rapport would list it, without
// writing anything. complete is false when the folder could not be read in full.
std::optional<::Report> Run::SecondReport(const BatchCommand& command, Operand kind, std::int64_t utcToLocalTicks,
                                          bool& complete) {
    complete = true;
    ::Report report;
    if (kind == Operand::Report || kind == Operand::Inventory) {
        report.header = ReadReportOrInventory(command.reports[1], kind, utcToLocalTicks,
                                              [&report](const ReportEntryView& entry) { report.entries.push_back(entry); });
        return report;
    }
    const auto folder = FolderOf(command, command.reports[1]);
    if (!folder) return std::nullopt;
    // Each entry as its report line would be read back, so that a folder compares as its report would.
    ReportSink entries(folder->path, [&report](std::string&& line) { report.entries.push_back(SplitReportEntry(line)); });
    const WalkReport walk = Walk(command, *folder, {{true, false}, false, &command.filter, {}}, entries);
    complete = !ReportMissedItems(walk);
    report.header = ReportHeaderNow(*folder);
    return report;
}

std::string DifferencesSummary(const ReportDifferences& d) {
    return std::to_string(d.onlyIn1.size()) + " fichiers présents seulement dans le rapport 1, " +
           std::to_string(d.onlyIn2.size()) + " seulement dans le rapport 2, " + std::to_string(d.modified.size()) +
           " modifiés";
}

std::string AuditSummary(const AuditResult& audit) {
    return std::to_string(audit.newFiles.size()) + " nouveaux, " + std::to_string(audit.goneFiles.size()) + " disparus, " +
           std::to_string(audit.contentChanged.size()) + " au contenu modifié, " +
           std::to_string(audit.dateChanged.size()) + " à la date seule modifiée, " +
           std::to_string(audit.moved.size()) + " déplacés ou renommés, " + std::to_string(audit.unverified.size()) +
           " non vérifiés";
}

// The description of an inventory in the audit's text: its first comment, or its file's name.
std::string InventoryDescription(const ::Inventory& inventory, const std::string& fileName) {
    return inventory.comments.empty() ? fileName : inventory.comments.front();
}

const char* const NotWhole = "La comparaison n'est pas sûre : le dossier n'a pas pu être lu en entier.";

// The audit of two inventories, the second one a file or a folder listed now (with digests when
// the first one has them). Files that either side could not read make it a failure once written:
// a nightly script then keeps its reference.
// A is never held whole: its file is read once for its faults, its comments, the folders it could
// not read (named after its entries) and whether it has digests, then again entry by entry into the
// audit.
int Run::Audit(const BatchCommand& command, Operand second) {
    const std::string& fileA = command.reports[0];
    bool digestsInA = false;
    const ::Inventory a = ReadInventoryFile(fileA, [&digestsInA](const InventoryEntryView& entry) {
        digestsInA = digestsInA || IsDigestText(entry.md5);
    });
    bool complete = true;
    std::optional<::Inventory> b;
    if (second == Operand::Inventory) {
        b = ReadInventoryFile(command.reports[1]);
    } else {
        BatchCommand listing = command;
        listing.folder = command.reports[1];
        listing.options.showDigests = digestsInA && !command.ftp;
        b = ListedInventory(listing, listing.options.showDigests, complete);
        if (!b) return BatchFailure;
    }
    const NameKey key = [this](const std::string& name) { return clock_.NameKey(name); };
    InventoryAudit auditing(*b, a.unreadFolders, key, command.tolerance);
    const ::Inventory again = ReadInventoryFile(fileA, [&auditing](const InventoryEntryView& entry) { auditing.Add(entry); });
    if (again.comments != a.comments || again.unreadFolders != a.unreadFolders)
        throw InvalidInventory("L'inventaire « " + fileA + " » a changé pendant sa lecture : l'audit n'est pas fait.");
    const AuditResult audit = std::move(auditing).Finish();
    const StringList warnings = AuditWarnings(a, digestsInA, *b);
    if (command.auditFormat == BatchCommand::AuditFormat::Csv)
        WriteBytes(command, AuditCsvBytes(audit));
    else
        WriteLines(command, AuditText(audit, InventoryDescription(a, command.reports[0]),
                                      InventoryDescription(*b, command.reports[1]), warnings));
    for (const auto& warning : warnings) Error("Attention : " + warning);
    Error(AuditSummary(audit));
    if (!complete) Error(NotWhole);
    if (!audit.unverified.empty())
        Error(std::to_string(audit.unverified.size()) +
              " fichier(s) ou dossier(s) non vérifié(s) : l'audit n'est pas complet (voir « Non vérifiés »).");
    if (!complete || !audit.unverified.empty()) return BatchFailure;
    return audit.None() ? BatchComplete : BatchDifferences;
}

// A date of a report that does not parse: the report's file and line (its header is line 1).
std::string Run::InvalidDateMessage(const BatchCommand& command, const InvalidReportDate& fault) {
    const std::string& operand = command.reports[fault.report == 1 ? 0 : 1];
    const bool file = !(fault.report == 2 && command.ftp) && !files_.IsFolder(files_.AbsolutePath(operand));
    if (!file) return "Le dossier « " + operand + " » a donné une date illisible : « " + fault.dateText + " ».";
    return "Le rapport « " + operand + " » est invalide, ligne " + std::to_string(fault.entry + 2) + " : date « " +
           fault.dateText + " » illisible.";
}

int Run::Compare(const BatchCommand& command) {
    try {
        RefuseOutputOverInput(command);
        const Operand first = OperandKind(command.reports[0], false);
        const Operand second = command.ftp ? Operand::Ftp : OperandKind(command.reports[1], true);
        if (first == Operand::Inventory && second != Operand::Report) return Audit(command, second);
        if (command.auditFormat == BatchCommand::AuditFormat::Csv) {
            Error("L'option --format csv ne s'applique qu'à la comparaison de deux inventaires.");
            return BatchFailure;
        }
        // Report 1 is read as it is compared, after report 2: its faults are told first all the same.
        // An inventory's dates are shifted as the report it is compared with shifted its own.
        std::int64_t utcToLocalTicks2 = clock_.UtcToLocalTicks();
        if (first == Operand::Inventory) ReadInventoryFile(command.reports[0], [](const InventoryEntryView&) {});
        else utcToLocalTicks2 = UtcToLocalTicksOfReport(CheckedReportHeader(command.reports[0]));
        bool complete = true;
        const std::optional<::Report> report2 = SecondReport(command, second, utcToLocalTicks2, complete);
        if (!report2) return BatchFailure;
        const std::int64_t utcToLocalTicks1 =
            second == Operand::Report ? UtcToLocalTicksOfReport(report2->header) : clock_.UtcToLocalTicks();
        const NameKey key = [this](const std::string& name) { return clock_.NameKey(name); };
        ReportComparison comparison(*report2, key, clock_.Months(), command.tolerance);
        const std::string header1 = ReadReportOrInventory(command.reports[0], first, utcToLocalTicks1,
                                                          [&comparison](const ReportEntryView& entry) { comparison.Add(entry); });
        ReportDifferences differences = std::move(comparison).Finish(header1);
        const bool differ = !differences.None();
        const std::string summary = DifferencesSummary(differences);
        WriteLines(command, ComparisonText(header1, report2->header, std::move(differences)));
        Error(summary);
        if (!complete) {
            Error(NotWhole);
            return BatchFailure;
        }
        return differ ? BatchDifferences : BatchComplete;
    } catch (const InvalidReportDate& e) {
        Error(InvalidDateMessage(command, e));
        return BatchFailure;
    } catch (const InvalidReport& e) {
        Error(std::string(e.what()) + " (« " + command.reports[0] + " », « " + command.reports[1] + " »)");
        return BatchFailure;
    } catch (const InvalidInventory& e) {
        Error(e.what());
        return BatchFailure;
    }
}

// The files that the run writes or reads are the program's, not the tree's, wherever they lie.
void LeaveRunFilesOut(const BatchCommand& command, LocalFileSystem& walked) {
    if (command.output) walked.LeaveOut(*command.output);
    if (command.resumeFrom) walked.LeaveOut(*command.resumeFrom);
    if (command.kind == BatchCommand::Compare)
        for (const std::string& file : command.reports)
            if (!IsFtpUrl(file)) walked.LeaveOut(file);
}

}  // namespace

int RunBatch(const std::vector<std::string>& arguments, BatchEnvironment& environment) {
    try {
        const BatchCommand command = ParseBatchArguments(arguments);
        LeaveRunFilesOut(command, environment.walkedFiles);
        Run run(environment);
        switch (command.kind) {
            case BatchCommand::Help: environment.output.Help(BatchUsageText()); return BatchComplete;
            case BatchCommand::Report: return run.Report(command);
            case BatchCommand::Compare: return run.Compare(command);
            case BatchCommand::Inventory: return run.Inventory(command);
            case BatchCommand::List: break;
        }
        return run.List(command);
    } catch (const BatchUsageError& e) {
        environment.output.Message(e.what());
        environment.output.Message("« varnolet-cli --aide » affiche l'aide.");
        return BatchFailure;
    } catch (const std::exception& e) {
        environment.output.Message(e.what());
        return BatchFailure;
    }
}
