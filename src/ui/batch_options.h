// The command line of the batch front end varnolet-cli.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ftp/ftp_settings.h"
#include "listing/line_composition.h"
#include "listing/path_filter.h"
#include "reports/report_comparison.h"

// A command line that cannot be understood; the message is French and names the fault.
class BatchUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An FTP folder named as ftp://USER@HOST[:PORT]/PATH (PATH empty for the login folder).
struct FtpFolderUrl {
    std::string user;
    std::string host;
    int port = 21;
    std::string folder;   // the folder names of PATH, percent-decoded, joined by "\"
};

// Throws BatchUsageError naming what is wrong.
FtpFolderUrl ParseFtpFolderUrl(const std::string& url);
bool IsFtpUrl(const std::string& text);

// Connections of an FTP listing when --connexions is not given.
constexpr int DefaultBatchFtpConnections = 8;

struct BatchCommand {
    enum Kind { Help, List, Report, Compare, Inventory };
    enum class AuditFormat { Text, Csv };
    Kind kind = Help;
    std::string folder;                 // --liste, --rapport or --inventaire DOSSIER, as given
    std::string reports[2];             // --comparer RAPPORT1 RAPPORT2
    DisplayOptions options;
    std::optional<std::string> output;  // --sortie FICHIER; standard output when absent
    std::optional<FtpFolderUrl> ftp;    // when the folder is an ftp:// address
    bool activeMode = false;            // --actif: active FTP data connections
    bool mlsd = false;                  // --mlsd: MLSD listings where the server offers them
    int connections = DefaultBatchFtpConnections;   // --connexions N: FTP folders listed N at a time
    bool connectionsGiven = false;
    FtpTls tls = FtpTls::Try;       // --tls, --sans-tls
    std::optional<std::string> trustedFingerprint;   // --empreinte SHA256, as FingerprintText writes it
    DateTolerance tolerance;            // --tolerance SECONDES, --heure-ete: dates of --comparer
    PathFilter filter;                  // --exclure MOTIF, --inclure MOTIF: what every walk leaves out
    StringList filterOptions;           // those options as given ("--exclure *.tmp"), in order
    std::optional<std::string> resumeFrom;   // --reprendre ANCIEN.csv: digests of an earlier inventory
    AuditFormat auditFormat = AuditFormat::Text;   // --format texte|csv: the audit of two inventories
};

// The options of an inventory as its first comment line names them: --md5, the filters, --reprendre.
std::string InventoryOptionsText(const BatchCommand& command);


// The arguments after the program's name, UTF-8.
BatchCommand ParseBatchArguments(const std::vector<std::string>& arguments);

// The French usage text printed by --aide.
const char* BatchUsageText();
