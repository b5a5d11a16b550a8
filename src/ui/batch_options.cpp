#include "ui/batch_options.h"

#include <array>
#include <functional>
#include <iterator>
#include <cstdint>
#include <string_view>
#include <utility>

#include "ftp/ftp_certificates.h"
#include "ftp/ftp_parallel_walk.h"
#include "text/integers.h"
#include "text/strings.h"

namespace {

// The words that --chemin takes. A new one must also be added to the message of PathFormNamed and
// to the argument text of the --chemin row, which both spell the list out.
const std::array<std::pair<const char*, int>, 4> PathFormNames = {{
    {"complet", FullPath}, {"relatif", RelativePath}, {"nom", FileNameOnly}, {"parent", ParentAndRelativePath}}};

// The word must match exactly, in lower case; an unknown one ends the reading of the line with a
// message that lists the choices.
int PathFormNamed(const std::string& name) {
    for (const auto& [text, form] : PathFormNames)
        if (name == text) return form;
    throw BatchUsageError("Forme de chemin inconnue : « " + name + " » (complet, relatif, nom ou parent).");
}

// Decodes the %XX of one piece of an address: "b%20c" gives "b c". It is called on pieces already
// cut out, so a decoded "@" or "/" can no longer move a boundary of the address. The whole url is
// passed only to be quoted in messages.
std::string PercentDecoded(const std::string& text, const std::string& url) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both digits must be inside the text: a "%" or "%4" at its end gives -1 and is refused
        // like a "%" followed by other characters.
        const int high = i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) throw BatchUsageError("Adresse FTP incorrecte : « " + url + " » (% mal formé).");
        // Two digits give 0 to 255: "%41" is 4 * 16 + 1 = 65, the letter "A". Bytes above 127 pass
        // as they are, without a check that they form UTF-8.
        const char byte = static_cast<char>(high * 16 + low);
        // They would end a command line early and let the rest pass as a command of its own.
        if (byte == '\0' || byte == '\r' || byte == '\n')
            throw BatchUsageError("Adresse FTP incorrecte : « " + url + " » (%00, %0D et %0A ne peuvent pas être envoyés au serveur).");
        decoded += byte;
        // Skips the two digits; the loop's own step skips the "%".
        i += 2;
    }
    return decoded;
}

BatchCommand::AuditFormat AuditFormatNamed(const std::string& name) {
    if (name == "texte") return BatchCommand::AuditFormat::Text;
    if (name == "csv") return BatchCommand::AuditFormat::Csv;
    throw BatchUsageError("Format inconnu : « " + name + " » (texte ou csv).");
}

// A pattern of --exclure or --inclure, refused when it cannot filter anything.
void AddPattern(PathFilter& filter, const std::string& option, const std::string& pattern) {
    // The same fault can be harmless for one option and fatal for the other, so the switch needs
    // to know which of the two is being read.
    const bool include = option == "--inclure";
    switch (FaultOfPathPattern(pattern)) {
    case PathPatternFault::Empty:
        throw BatchUsageError("Le motif de " + option + " est vide.");
    // Refused for both options, each with its own message: --inclure throws here, --exclure falls
    // through to the throw of the next case.
    case PathPatternFault::MatchesEverything:
        if (include)
            throw BatchUsageError("Le motif « " + pattern + " » de --inclure garderait tous les fichiers : indiquez "
                                  "ceux à garder, par exemple « *.txt » ou « docs/** ».");
        [[fallthrough]];
    // Only --exclure is refused here, as it would leave no file. --inclure goes on to the break
    // and its pattern is added.
    case PathPatternFault::MatchesEveryName:
        if (!include)
            throw BatchUsageError("Le motif « " + pattern + " » de --exclure écarterait tous les fichiers : indiquez "
                                  "ceux à écarter, par exemple « *.tmp » ou « cache ».");
        break;
    case PathPatternFault::NeverMatches:
        throw BatchUsageError("Le motif « " + pattern + " » de " + option +
                              " ne peut désigner aucun fichier : un motif se lit sous le dossier listé, sans lecteur, "
                              "sans « \\ » ou « / » au début ni « .\\ » (par exemple « docs/*.pdf »).");
    case PathPatternFault::None:
        break;
    }
    // Reached only by a pattern that passed the switch, so the filter never holds a refused one.
    if (include)
        filter.Include(pattern);
    else
        filter.Exclude(pattern);
}

// What a command line has said so far, while its options are read.
struct ParsedLine {
    // Filled option by option; its kind stays Help until one of the four commands is read, which
    // is how SetCommand knows that none came before.
    BatchCommand command;
    // Set by --aide and looked at after each option, so that the rest of the line is not read.
    bool helpAsked = false;
};

// The arguments after an option, taken one at a time.
class OptionValues {
public:
    // Keeps references only: next is the caller's own index, and an OptionValues must not outlive
    // the arguments or the option's name. ParseBatchArguments makes a new one for each option.
    OptionValues(const std::vector<std::string>& arguments, std::size_t& next, const std::string& option)
        : arguments_(arguments), next_(next), option_(option) {}
    bool Left() const { return next_ < arguments_.size(); }
    // Moves the caller's index past the value, so that the main loop does not read it as an
    // option. The next argument is taken whatever it looks like: in "--debut --dates" the prefix
    // is "--dates". The reference points into the arguments and stays valid as long as they do.
    const std::string& Take() {
        if (!Left()) throw BatchUsageError("L'option " + option_ + " attend une valeur.");
        return arguments_[next_++];
    }

private:
    const std::vector<std::string>& arguments_;
    std::size_t& next_;
    const std::string& option_;
};

// Which commands take an option; FtpFolder: only when the listed folder is an ftp:// address.
enum Accepts : unsigned {
    // Each value is a bit of its own, so that a row can join several with "|" and RefusedBy can
    // test them with "&".
    ListCommand = 1,
    ReportCommand = 2,
    InventoryCommand = 4,
    CompareCommand = 8,
    AnyCommand = ListCommand | ReportCommand | InventoryCommand | CompareCommand,
    // A further condition, not a command: a row with this bit needs both an accepted command and
    // an FTP folder. It is therefore left out of AnyCommand.
    FtpFolder = 16,
};

// Options refused together, in this order, once the whole line is read (the first refusal is the
// one told).
enum class OptionGroup { None, Display, Resume, Tolerance, FtpConnection, Format, Tls };

// One option of the command line: its names, its argument as --aide shows it, the commands that
// take it, its lines of --aide ("\n" between them; none for the commands themselves) and what it does.
struct OptionRow {
    // The fields are filled by position in OptionRows, so their order here must match the rows.
    // The name is compared exactly as typed.
    const char* name;
    // Shown by --aide only; null for an option without a value. How many values are taken is up to
    // apply.
    const char* argument;
    unsigned accepts;
    OptionGroup group;
    // Null keeps the row out of the list that OptionsHelp writes.
    const char* help;
    // A plain function pointer: the lambdas of the table can stand here because they capture
    // nothing. The option's name is passed along for functions that serve several rows, such as
    // SetTls and AddFilter.
    void (*apply)(ParsedLine& line, OptionValues& values, const std::string& option);
    // Null where there is no other name; RowNamed tests for it before comparing.
    const char* otherNames[2] = {nullptr, nullptr};
};

// Called before the operands are taken, so a second command is refused even when its folder is
// missing.
void SetCommand(ParsedLine& line, BatchCommand::Kind kind, const std::string& option) {
    BatchCommand& command = line.command;
    // Tested before the more general refusal below, which would otherwise answer "--liste A
    // --liste B" with advice about mixing commands.
    if (command.kind == kind) throw BatchUsageError("L'option " + option + " est donnée deux fois.");
    if (command.kind != BatchCommand::Help)
        throw BatchUsageError("Une seule commande à la fois : --liste, --rapport, --inventaire ou --comparer.");
    command.kind = kind;
}

// The command is a template argument so that each one becomes a function of the signature that
// OptionRow::apply wants, with nothing to capture.
template <BatchCommand::Kind kind>
void FolderCommand(ParsedLine& line, OptionValues& values, const std::string& option) {
    SetCommand(line, kind, option);
    line.command.folder = values.Take();
}

void CompareCommandOf(ParsedLine& line, OptionValues& values, const std::string& option) {
    SetCommand(line, BatchCommand::Compare, option);
    line.command.reports[0] = values.Take();
    // Without this test, Take would say that the option wants a value, although one was given.
    if (!values.Left()) throw BatchUsageError("L'option --comparer attend deux rapports.");
    line.command.reports[1] = values.Take();
}

void SetTolerance(ParsedLine& line, OptionValues& values, const std::string&) {
    const std::string seconds = values.Take();
    // The limit INT32_MAX makes the cast to int below exact.
    const auto read = ReadDigits(seconds, INT32_MAX);
    if (!read) throw BatchUsageError("L'option --tolerance attend un nombre de secondes (0 ou plus), pas « " + seconds + " ».");
    line.command.tolerance.seconds = static_cast<int>(*read);
}

void SetConnections(ParsedLine& line, OptionValues& values, const std::string&) {
    const std::string typed = values.Take();
    const std::optional<int> count = FtpConnectionsOf(typed);
    if (!count) throw BatchUsageError("L'option --connexions attend un nombre de connexions de 1 à 16, pas « " + typed + " ».");
    line.command.connections = *count;
    // Tells a number that was typed from the default, even when the two are equal.
    line.command.connectionsGiven = true;
}

// Serves both --tls and --sans-tls; the name typed picks the mode. Try stands for neither typed
// yet, so the same option twice is accepted and the two together are refused, in either order.
void SetTls(ParsedLine& line, OptionValues&, const std::string& option) {
    const FtpTls tls = option == "--tls" ? FtpTls::Require : FtpTls::Off;
    if (line.command.tls != FtpTls::Try && line.command.tls != tls)
        throw BatchUsageError("Les options --tls et --sans-tls s'excluent l'une l'autre.");
    line.command.tls = tls;
}

void SetFingerprint(ParsedLine& line, OptionValues& values, const std::string&) {
    const std::string typed = values.Take();
    // Stored before it is tested: an unreadable value leaves it empty, but the exception then
    // drops the whole command.
    line.command.trustedFingerprint = ReadFingerprint(typed);
    if (!line.command.trustedFingerprint)
        throw BatchUsageError("L'option --empreinte attend l'empreinte SHA-256 d'un certificat (64 chiffres hexadécimaux, "
                              "par paires séparées ou non par « : »), pas « " + typed + " ».");
}

void AddFilter(ParsedLine& line, OptionValues& values, const std::string& option) {
    const std::string& pattern = values.Take();
    AddPattern(line.command.filter, option, pattern);
    // The option as typed is kept beside the filter for InventoryOptionsText. It is recorded after
    // AddPattern, which throws on a pattern that it refuses.
    line.command.filterOptions.push_back(option + " " + pattern);
}

DisplayOptions& Display(ParsedLine& line) { return line.command.options; }

// The rows in the order of --aide's "Options :".
const OptionRow OptionRows[] = {
    {"--liste", "DOSSIER", AnyCommand, OptionGroup::None, nullptr, FolderCommand<BatchCommand::List>},
    {"--rapport", "DOSSIER", AnyCommand, OptionGroup::None, nullptr, FolderCommand<BatchCommand::Report>},
    {"--inventaire", "DOSSIER", AnyCommand, OptionGroup::None, nullptr, FolderCommand<BatchCommand::Inventory>},
    {"--comparer", "RAPPORT1 RAPPORT2", AnyCommand, OptionGroup::None, nullptr, CompareCommandOf},
    {"--chemin", "complet|relatif|nom|parent", ListCommand, OptionGroup::Display,
     "chemin complet (par défaut), chemin relatif, nom des fichiers\n"
     "uniquement, ou chemin relatif précédé du dossier parent",
     [](ParsedLine& line, OptionValues& values, const std::string&) { Display(line).pathForm = PathFormNamed(values.Take()); }},
    {"--dates", nullptr, ListCommand, OptionGroup::Display, "ajoute la date de modification de chaque fichier",
     [](ParsedLine& line, OptionValues&, const std::string&) { Display(line).showDates = true; }},
    {"--sans-extensions", nullptr, ListCommand, OptionGroup::Display, "masque les extensions",
     [](ParsedLine& line, OptionValues&, const std::string&) { Display(line).hideExtensions = true; }},
    {"--md5", nullptr, ListCommand | InventoryCommand, OptionGroup::Display, "ajoute le MD5 de chaque fichier",
     [](ParsedLine& line, OptionValues&, const std::string&) { Display(line).showDigests = true; }},
    {"--barres-obliques", nullptr, ListCommand, OptionGroup::Display, "remplace tous les \\ par des /",
     [](ParsedLine& line, OptionValues&, const std::string&) { Display(line).forwardSlashes = true; }},
    {"--debut", "TEXTE", ListCommand, OptionGroup::Display, "ajoute TEXTE au début de chaque ligne",
     [](ParsedLine& line, OptionValues& values, const std::string&) { Display(line).prefix = values.Take(); }},
    {"--fin", "TEXTE", ListCommand, OptionGroup::Display, "ajoute TEXTE à la fin de chaque ligne",
     [](ParsedLine& line, OptionValues& values, const std::string&) { Display(line).suffix = values.Take(); }},
    {"--exclure", "MOTIF", AnyCommand, OptionGroup::None,
     "laisse de côté les fichiers et les dossiers que MOTIF désigne\n"
     "(répétable) ; un dossier exclu n'est pas parcouru",
     AddFilter},
    {"--inclure", "MOTIF", AnyCommand, OptionGroup::None,
     "ne garde que les fichiers que l'un des MOTIF désigne (répétable) ;\n"
     "les dossiers sont tous parcourus, sauf ceux exclus",
     AddFilter},
    {"--sortie", "FICHIER", AnyCommand, OptionGroup::None, "écrit le résultat dans FICHIER au lieu de la sortie standard",
     [](ParsedLine& line, OptionValues& values, const std::string&) { line.command.output = values.Take(); }},
    {"--actif", nullptr, AnyCommand | FtpFolder, OptionGroup::FtpConnection,
     "connexions de données FTP en mode actif (passif par défaut)",
     [](ParsedLine& line, OptionValues&, const std::string&) { line.command.activeMode = true; }},
    {"--mlsd", nullptr, AnyCommand | FtpFolder, OptionGroup::FtpConnection,
     "listes FTP par MLSD quand le serveur le propose : dates exactes à la\n"
     "seconde, converties en heure locale (LIST sinon, comme par défaut)",
     [](ParsedLine& line, OptionValues&, const std::string&) { line.command.mlsd = true; }},
    {"--connexions", "N", AnyCommand | FtpFolder, OptionGroup::FtpConnection,
     "liste les dossiers FTP sur N connexions à la fois (1 à 16, 8 par\n"
     "défaut) ; le résultat est le même quel que soit N",
     SetConnections},
    {"--tls", nullptr, AnyCommand | FtpFolder, OptionGroup::Tls,
     "exige une connexion FTP chiffrée (TLS) : rien n'est envoyé en clair\n"
     "si le serveur la refuse",
     SetTls},
    {"--sans-tls", nullptr, AnyCommand | FtpFolder, OptionGroup::Tls,
     "FTP sans chiffrement, sans même le proposer au serveur", SetTls},
    {"--empreinte", "SHA256", AnyCommand | FtpFolder, OptionGroup::Tls,
     "fait confiance, pour cette fois, au certificat du serveur de cette\n"
     "empreinte SHA-256 quand le système ne le reconnaît pas",
     SetFingerprint},
    {"--tolerance", "SECONDES", CompareCommand, OptionGroup::Tolerance,
     "--comparer : deux dates à SECONDES secondes au plus l'une de l'autre\n"
     "sont la même date (copies entre FAT, NTFS et serveurs FTP : 2)",
     SetTolerance},
    {"--heure-ete", nullptr, CompareCommand, OptionGroup::Tolerance,
     "--comparer : deux dates à une heure exacte l'une de l'autre (à la\n"
     "tolérance près) sont la même date (rapports d'hiver et d'été)",
     [](ParsedLine& line, OptionValues&, const std::string&) { line.command.tolerance.ignoreHourShift = true; }},
    {"--reprendre", "ANCIEN.csv", InventoryCommand, OptionGroup::Resume,
     "--inventaire --md5 : un fichier dont le chemin, la taille et la date\n"
     "sont ceux d'ANCIEN.csv reprend son MD5 sans être relu",
     [](ParsedLine& line, OptionValues& values, const std::string&) { line.command.resumeFrom = values.Take(); }},
    {"--format", "texte|csv", CompareCommand, OptionGroup::Format,
     "--comparer de deux inventaires : le résultat en texte (par défaut)\n"
     "ou en CSV, une ligne par différence",
     [](ParsedLine& line, OptionValues& values, const std::string&) { line.command.auditFormat = AuditFormatNamed(values.Take()); }},
    {"--aide", nullptr, AnyCommand, OptionGroup::None, "affiche cette aide",
     [](ParsedLine& line, OptionValues&, const std::string&) { line.helpAsked = true; }, {"-h", "/?"}},
};

// Sizes the array of GivenOptions from the table, so a new row needs no count to be changed.
constexpr std::size_t OptionCount = std::size(OptionRows);

// The row of an option by one of its names, in exact case, or null. The pointer leads into
// OptionRows, and ParseBatchArguments counts on that to get the row's index.
const OptionRow* RowNamed(const std::string& option) {
    for (const OptionRow& row : OptionRows)
        if (option == row.name || (row.otherNames[0] && option == row.otherNames[0]) ||
            (row.otherNames[1] && option == row.otherNames[1]))
            return &row;
    return nullptr;
}

// Translates the kind of a command into its bit of Accepts. Help has none, so RefusedBy would
// refuse any option for it; CheckOperands stops such a line first.
unsigned CommandBit(BatchCommand::Kind kind) {
    switch (kind) {
        case BatchCommand::List: return ListCommand;
        case BatchCommand::Report: return ReportCommand;
        case BatchCommand::Inventory: return InventoryCommand;
        case BatchCommand::Compare: return CompareCommand;
        case BatchCommand::Help: break;
    }
    return 0;
}

// Where an option applies, as its refusal says it: "un dossier FTP", or the one command that takes it.
std::string WhereItApplies(unsigned accepts) {
    // Tested first: the FTP rows also hold the bits of the four commands, and what they lack when
    // refused is the FTP folder.
    if (accepts & FtpFolder) return "un dossier FTP";
    if (accepts == CompareCommand) return "--comparer";
    if (accepts == InventoryCommand) return "--inventaire";
    return "--liste";
}

// What the whole line says of its options: which were given.
struct GivenOptions {
    // One flag for each row of OptionRows, at the same index.
    bool given[OptionCount] = {};
    // Whether an option of the group was given that the test refuses. It serves a group whose
    // refusal is one shared message, where RefuseGroup would name the option.
    bool Any(OptionGroup group, const std::function<bool(const OptionRow&)>& refused) const {
        for (std::size_t i = 0; i < OptionCount; ++i)
            if (given[i] && OptionRows[i].group == group && refused(OptionRows[i])) return true;
        return false;
    }
};

bool RefusedBy(const OptionRow& row, const BatchCommand& command) {
    if ((row.accepts & FtpFolder) && !command.ftp) return true;
    return (row.accepts & CommandBit(command.kind)) == 0;
}

// Refuses the first option of a group, in the table's order, that the command does not take.
void RefuseGroup(const GivenOptions& options, OptionGroup group, const BatchCommand& command) {
    // Follows the table and not the line typed: for "--connexions 4 --mlsd" on a local folder, the
    // message names --mlsd, whose row comes first.
    for (std::size_t i = 0; i < OptionCount; ++i)
        if (options.given[i] && OptionRows[i].group == group && RefusedBy(OptionRows[i], command))
            throw BatchUsageError("L'option " + std::string(OptionRows[i].name) + " ne s'applique qu'à " +
                                  WhereItApplies(OptionRows[i].accepts) + ".");
}

// Refuses the options of a group that go together, named together ("Les options --tolerance et --heure-ete").
[[noreturn]] void RefuseGroupTogether(OptionGroup group) {
    std::string names;
    unsigned accepts = 0;
    for (const OptionRow& row : OptionRows)
        if (row.group == group) {
            names += (names.empty() ? "" : " et ") + std::string(row.name);
            // The last row's value stands for the group, which works because the rows of the group
            // accept the same command.
            accepts = row.accepts;
        }
    throw BatchUsageError("Les options " + names + " ne s'appliquent qu'à " + WhereItApplies(accepts) + ".");
}

// Catches operands that were given but are empty, such as --liste "" in a script with an unset
// variable. Missing ones were already refused while the line was read.
void CheckOperands(const BatchCommand& command) {
    switch (command.kind) {
    // The kind is still Help here only when no command was given, as --aide returns before the
    // checks.
    case BatchCommand::Help:
        throw BatchUsageError("Indiquez le dossier à lister avec --liste DOSSIER.");
    case BatchCommand::List:
    case BatchCommand::Report:
    case BatchCommand::Inventory:
        if (command.folder.empty())
            throw BatchUsageError(command.kind == BatchCommand::List     ? "Le dossier à lister est vide."
                                  : command.kind == BatchCommand::Report ? "Le dossier du rapport est vide."
                                                                         : "Le dossier de l'inventaire est vide.");
        break;
    case BatchCommand::Compare:
        if (command.reports[0].empty() || command.reports[1].empty())
            throw BatchUsageError("Le nom d'un rapport à comparer est vide.");
        break;
    }
}

// The checks of a whole line, in the order in which they are told.
void CheckLine(BatchCommand& command, const GivenOptions& options) {
    // Comes first, so that the checks below can count on a command and on operands that are not
    // empty.
    CheckOperands(command);
    const auto refused = [&command](const OptionRow& row) { return RefusedBy(row, command); };
    // An inventory takes one option of this group, --md5, so its message differs. "--rapport D
    // --md5" gets the general one.
    if (options.Any(OptionGroup::Display, refused))
        throw BatchUsageError(command.kind == BatchCommand::Inventory ? "Seule l'option --md5 s'applique à --inventaire."
                                                                     : "Les options d'affichage ne s'appliquent qu'à --liste.");
    RefuseGroup(options, OptionGroup::Resume, command);
    // Only an inventory can still have resumeFrom here, as the line above refused it for other
    // commands. The test waits for the whole line because --md5 may be typed after --reprendre.
    if (command.resumeFrom && !command.options.showDigests)
        throw BatchUsageError("L'option --reprendre reprend les MD5 d'un inventaire : elle va avec --md5.");
    // Must come before the FtpConnection and Tls groups are checked, since RefusedBy refuses their
    // options as long as command.ftp is empty. A faulty address throws from here, and is thus told
    // before a misplaced FTP option.
    if (command.kind != BatchCommand::Compare && IsFtpUrl(command.folder)) command.ftp = ParseFtpFolderUrl(command.folder);
    // A comparison's second operand may be a folder on a server, listed at once.
    if (command.kind == BatchCommand::Compare && IsFtpUrl(command.reports[1])) command.ftp = ParseFtpFolderUrl(command.reports[1]);
    // Dates equal under no tolerance at all are equal anyway: "--tolerance 0" changes nothing.
    if (command.kind != BatchCommand::Compare && command.tolerance != DateTolerance{})
        RefuseGroupTogether(OptionGroup::Tolerance);
    RefuseGroup(options, OptionGroup::FtpConnection, command);
    RefuseGroup(options, OptionGroup::Format, command);
    // Tested on the parsed address, so it holds only for a folder on a server; a local inventory
    // keeps its --md5.
    if (command.kind == BatchCommand::Inventory && command.ftp && command.options.showDigests)
        throw BatchUsageError("Un inventaire FTP ne peut pas donner de MD5 : les fichiers du serveur ne sont pas lus. "
                              "Retirez --md5.");
    RefuseGroup(options, OptionGroup::Tls, command);
    // Needs the whole line too: --empreinte and --sans-tls may come in either order.
    if (command.trustedFingerprint && command.tls == FtpTls::Off)
        throw BatchUsageError("L'option --empreinte ne va pas avec --sans-tls : sans chiffrement, aucun certificat n'est présenté.");
}

// "  --name ARGUMENT" then the help lines in a column of their own, on the next line when the
// name is too wide for the column before it.
constexpr std::size_t HelpColumn = 22;

// Writes the rows in the order of the table. The commands have no help text here and are skipped;
// UsageHead shows them.
std::string OptionsHelp() {
    std::string text;
    for (const OptionRow& row : OptionRows) {
        if (!row.help) continue;
        std::string head = std::string("  ") + row.name + (row.argument ? std::string(" ") + row.argument : "");
        // Keeps at least two spaces between name and help. "  --exclure MOTIF" has 17 characters
        // and gets 5 spaces to reach column 22; "  --tolerance SECONDES" has 22, so its help
        // starts on the next line.
        text += head.size() + 2 <= HelpColumn ? head + std::string(HelpColumn - head.size(), ' ')
                                               : head + "\n" + std::string(HelpColumn, ' ');
        const std::string_view help = row.help;
        for (std::size_t start = 0;;) {
            const std::size_t end = help.find('\n', start);
            // Copies a help line with its line end, so the padding that follows lands at the start
            // of the next one. The last line has no line end of its own and gets it after the
            // loop.
            text += help.substr(start, end == std::string_view::npos ? std::string_view::npos : end + 1 - start);
            if (end == std::string_view::npos) break;
            text += std::string(HelpColumn, ' ');
            start = end + 1;
        }
        text += "\n";
    }
    return text;
}

}  // namespace

// The scheme in any letter case, as URL schemes are read (RFC 3986).
bool IsFtpUrl(const std::string& text) { return StartsWithIgnoringAsciiCase(text, "ftp://"); }

FtpFolderUrl ParseFtpFolderUrl(const std::string& url) {
    auto wrong = [&](const std::string& why) {
        return BatchUsageError("Adresse FTP incorrecte : « " + url + " » (" + why + ").");
    };
    if (!IsFtpUrl(url)) throw wrong("elle doit commencer par ftp://");
    // The length 3 is needed: built from the bare literal, the view would end at its first
    // character, the NUL. This looks at raw characters; PercentDecoded refuses the same three when
    // they are written as %XX.
    if (url.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
        throw wrong("un saut de ligne ou un caractère nul ne peut pas être envoyé au serveur");
    const std::string rest = url.substr(6);
    const std::size_t slash = rest.find('/');
    // Without a "/", slash is npos and the whole rest is the authority.
    const std::string authority = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? "" : rest.substr(slash + 1);
    // The last "@" separates user and host, so a user name may hold one itself: "moi@club@hote"
    // gives "moi@club" and "hote".
    const std::size_t at = authority.rfind('@');
    if (at == std::string::npos || at == 0) throw wrong("indiquez l'utilisateur : ftp://UTILISATEUR@HOTE/CHEMIN");
    FtpFolderUrl target;
    target.user = PercentDecoded(authority.substr(0, at), url);
    std::string hostPort = authority.substr(at + 1);
    const std::size_t colon = hostPort.rfind(':');
    // A "]" after the last colon means that the colon belongs to an IPv6 address: "[::1]" has no
    // port, while "[::1]:2121" has the port 2121.
    if (colon != std::string::npos && hostPort.find(']', colon) == std::string::npos) {
        const auto port = ReadDigits(hostPort.substr(colon + 1), 65535);
        // ReadDigits is given the upper limit 65535; port 0 is refused here.
        if (!port || *port < 1) throw wrong("port incorrect");
        target.port = static_cast<int>(*port);
        hostPort = hostPort.substr(0, colon);
    }
    // The brackets only serve to tell the address from the port, and the host is kept without
    // them: "[::1]" becomes "::1".
    if (hostPort.size() > 2 && hostPort.front() == '[' && hostPort.back() == ']') hostPort = hostPort.substr(1, hostPort.size() - 2);
    if (hostPort.empty()) throw wrong("hôte absent");
    target.host = hostPort;
    // "/" separates the folder names; empty names (a final "/", "//") are dropped.
    std::size_t start = 0;
    // The "<=" allows a last pass with start at the end of the path, where substr gives an empty
    // name that is dropped. When no "/" is left, cut is the path's size and start then passes it,
    // which ends the loop.
    while (start <= path.size()) {
        std::size_t cut = path.find('/', start);
        if (cut == std::string::npos) cut = path.size();
        const std::string name = PercentDecoded(path.substr(start, cut - start), url);
        // Tested after decoding, so a "%2F" or "%5C" inside a name is refused too. Either would
        // otherwise look like a separator in target.folder, where "\" joins the names.
        if (name.find_first_of("\\/") != std::string::npos) throw wrong("un nom de dossier ne peut pas contenir « / » ni « \\ »");
        if (!name.empty()) target.folder += (target.folder.empty() ? "" : "\\") + name;
        start = cut + 1;
    }
    return target;
}

// Reads the line from left to right, then checks it as a whole. The first fault met is thrown, so
// a line gives either a complete command or one message.
BatchCommand ParseBatchArguments(const std::vector<std::string>& arguments) {
    ParsedLine line;
    GivenOptions given;
    // No step in the loop header: next moves past the option here and past its values through
    // OptionValues.
    for (std::size_t next = 0; next < arguments.size();) {
        const std::string& option = arguments[next++];
        const OptionRow* row = RowNamed(option);
        if (!row) throw BatchUsageError("Option inconnue : « " + option + " ».");
        OptionValues values(arguments, next, option);
        row->apply(line, values, option);
        // What was read so far is dropped, and an empty command, whose kind is Help, is returned
        // without CheckLine. A fault that stands before --aide on the line has already been thrown
        // by then.
        if (line.helpAsked) return BatchCommand{};
        // The row's distance from the start of the table is its index in given.
        given.given[row - OptionRows] = true;
    }
    CheckLine(line.command, given);
    return line.command;
}

// Gives the options that shape an inventory in a fixed order: --md5, the filters as they were
// typed, then --reprendre. For example "--md5 --exclure *.tmp --reprendre ancien.csv"; empty when
// none was given.
std::string InventoryOptionsText(const BatchCommand& command) {
    std::string text = command.options.showDigests ? "--md5" : "";
    auto add = [&text](const std::string& option) { text += (text.empty() ? "" : " ") + option; };
    for (const auto& option : command.filterOptions) add(option);
    if (command.resumeFrom) add("--reprendre " + *command.resumeFrom);
    return text;
}

namespace {

// The text of --aide before and after the options, which come from the table.
const std::string UsageHead =
    "Varnolet en ligne de commande : liste les fichiers d'un dossier et de ses sous-dossiers,\n"
    "écrit le rapport ou l'inventaire d'un dossier, compare deux rapports ou deux inventaires.\n"
    "\n"
    "Utilisation :\n"
    "  varnolet-cli --liste DOSSIER [options]\n"
    "  varnolet-cli --liste ftp://UTILISATEUR@HOTE[:PORT]/CHEMIN [--actif] [--mlsd]\n"
    "               [--tls|--sans-tls] [--empreinte SHA256] [--connexions N] [options]\n"
    "  varnolet-cli --rapport DOSSIER [--exclure MOTIF] [--inclure MOTIF]\n"
    "               [--sortie FICHIER.rap]\n"
    "  varnolet-cli --inventaire DOSSIER|ftp://... [--md5] [--exclure MOTIF] [--inclure MOTIF]\n"
    "               [--reprendre ANCIEN.csv] [--sortie FICHIER.csv]\n"
    "  varnolet-cli --comparer RAPPORT1 RAPPORT2|DOSSIER|ftp://... [--tolerance SECONDES]\n"
    "               [--heure-ete] [--exclure MOTIF] [--inclure MOTIF] [--sortie FICHIER.txt]\n"
    "  varnolet-cli --comparer A.csv B.csv|DOSSIER|ftp://... [--tolerance SECONDES]\n"
    "               [--heure-ete] [--format texte|csv] [--sortie FICHIER]\n"
    "\n"
    "Options :\n";

// Starts with a line end, which leaves an empty line after the last option, since OptionsHelp
// already ends its own last line.
const std::string UsageTail =
    "\n"
    "Motifs : « * » tient lieu de caractères quelconques dans un nom, « ? » d'un caractère,\n"
    "« ** » de dossiers quelconques. Sans « \\ » ni « / », un motif désigne un nom à toute\n"
    "profondeur (*.tmp, Thumbs.db, node_modules) ; sinon, un chemin sous le dossier listé\n"
    "(docs/**/*.pdf). Majuscules et minuscules sont confondues. Avec --comparer, les motifs\n"
    "s'appliquent au dossier listé sur-le-champ.\n"
    "\n"
    "Dossier FTP : CHEMIN vide pour le dossier de connexion, « / » entre les dossiers.\n"
    "Le mot de passe vient de la variable VARNOLET_FTP_MOT_DE_PASSE, ou il est demandé\n"
    "sans écho ; il n'apparaît jamais sur la ligne de commande ni dans un fichier.\n"
    "Sans --tls ni --sans-tls, la connexion est chiffrée quand le serveur l'accepte ; sinon\n"
    "elle continue en clair, avec un avertissement sur la sortie d'erreur. Un certificat que\n"
    "le système ne reconnaît pas arrête tout (code 2) en donnant son empreinte.\n"
    "\n"
    "Codes de sortie : 0 liste complète, 1 liste incomplète (dossiers ou fichiers illisibles,\n"
    "détaillés sur la sortie d'erreur), 2 erreur (option incorrecte, dossier introuvable,\n"
    "écriture impossible).\n"
    "--rapport : 0 rapport écrit (1 si des dossiers n'ont pas pu être lus), 2 erreur.\n"
    "--comparer : 0 aucune différence, 1 différences, 2 rapport invalide, dossier qui ne peut\n"
    "pas être lu en entier, ou erreur. Un DOSSIER (ou une adresse ftp://) en second est listé\n"
    "sur-le-champ, comme --rapport le ferait, et comparé au rapport sans rien écrire sur le disque.\n"
    "Le nombre de différences de chaque sorte est donné sur la sortie d'erreur.\n"
    "\n"
    "Inventaire : un fichier CSV (UTF-8, « ; ») d'une ligne par fichier : chemin, taille,\n"
    "date de modification en UTC à la seconde, précision de cette date (s, min ou jour) et\n"
    "MD5 (avec --md5). --inventaire : 0 inventaire écrit, 1 si des dossiers ou des fichiers\n"
    "n'ont pas pu être lus, 2 erreur.\n"
    "--comparer de deux inventaires (ou d'un inventaire et d'un DOSSIER listé sur-le-champ) :\n"
    "fichiers nouveaux, disparus, au contenu modifié, à la date seule modifiée, déplacés ou\n"
    "renommés (même taille et même MD5). Un rapport et un inventaire se comparent comme deux\n"
    "rapports, par nom et par date.\n";

}  // namespace

// Joined once, at the first call, and kept until the process ends, so the pointer stays valid for
// the caller, who must not free it.
const char* BatchUsageText() {
    static const std::string text = UsageHead + OptionsHelp() + UsageTail;
    return text.c_str();
}
