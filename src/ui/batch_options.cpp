#include "ui/batch_options.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "ftp/ftp_certificates.h"
#include "ftp/ftp_parallel_walk.h"
#include "text/integers.h"

namespace {

const std::array<std::pair<const char*, int>, 4> PathFormNames = {{
    {"complet", FullPath}, {"relatif", RelativePath}, {"nom", FileNameOnly}, {"parent", ParentAndRelativePath}}};

int PathFormNamed(const std::string& name) {
    for (const auto& [text, form] : PathFormNames)
        if (name == text) return form;
    throw BatchUsageError("Forme de chemin inconnue : « " + name + " » (complet, relatif, nom ou parent).");
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecoded(const std::string& text, const std::string& url) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) throw BatchUsageError("Adresse FTP incorrecte : « " + url + " » (% mal formé).");
        const char byte = static_cast<char>(high * 16 + low);
        // They would end a command line early and let the rest pass as a command of its own.
        if (byte == '\0' || byte == '\r' || byte == '\n')
            throw BatchUsageError("Adresse FTP incorrecte : « " + url + " » (%00, %0D et %0A ne peuvent pas être envoyés au serveur).");
        decoded += byte;
        i += 2;
    }
    return decoded;
}

// The one command of a command line: --liste, --rapport, --inventaire or --comparer.
void SetCommand(BatchCommand& command, BatchCommand::Kind kind, const std::string& option) {
    if (command.kind == kind) throw BatchUsageError("L'option " + option + " est donnée deux fois.");
    if (command.kind != BatchCommand::Help)
        throw BatchUsageError("Une seule commande à la fois : --liste, --rapport, --inventaire ou --comparer.");
    command.kind = kind;
}

// otherThanDigestsGiven: a display option other than --md5 was given.
void CheckCommand(const BatchCommand& command, bool displayOptionGiven, bool otherThanDigestsGiven) {
    switch (command.kind) {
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
    const bool inventoryDigests = command.kind == BatchCommand::Inventory && !otherThanDigestsGiven;
    if (displayOptionGiven && command.kind != BatchCommand::List && !inventoryDigests)
        throw BatchUsageError(command.kind == BatchCommand::Inventory
                                  ? "Seule l'option --md5 s'applique à --inventaire."
                                  : "Les options d'affichage ne s'appliquent qu'à --liste.");
    if (command.resumeFrom && command.kind != BatchCommand::Inventory)
        throw BatchUsageError("L'option --reprendre ne s'applique qu'à --inventaire.");
    if (command.resumeFrom && !command.options.showDigests)
        throw BatchUsageError("L'option --reprendre reprend les MD5 d'un inventaire : elle va avec --md5.");
}

BatchCommand::AuditFormat AuditFormatNamed(const std::string& name) {
    if (name == "texte") return BatchCommand::AuditFormat::Text;
    if (name == "csv") return BatchCommand::AuditFormat::Csv;
    throw BatchUsageError("Format inconnu : « " + name + " » (texte ou csv).");
}

// A pattern of --exclure or --inclure, refused when it cannot filter anything.
void AddPattern(PathFilter& filter, const std::string& option, const std::string& pattern) {
    const bool include = option == "--inclure";
    switch (FaultOfPathPattern(pattern)) {
    case PathPatternFault::Empty:
        throw BatchUsageError("Le motif de " + option + " est vide.");
    case PathPatternFault::MatchesEverything:
        if (include)
            throw BatchUsageError("Le motif « " + pattern + " » de --inclure garderait tous les fichiers : indiquez "
                                  "ceux à garder, par exemple « *.txt » ou « docs/** ».");
        [[fallthrough]];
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
    if (include)
        filter.Include(pattern);
    else
        filter.Exclude(pattern);
}

}  // namespace

// The scheme in any letter case, as URL schemes are read (RFC 3986).
bool IsFtpUrl(const std::string& text) {
    static constexpr std::string_view Scheme = "ftp://";
    if (text.size() < Scheme.size()) return false;
    for (std::size_t i = 0; i < Scheme.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != Scheme[i]) return false;
    }
    return true;
}

FtpFolderUrl ParseFtpFolderUrl(const std::string& url) {
    auto wrong = [&](const std::string& why) {
        return BatchUsageError("Adresse FTP incorrecte : « " + url + " » (" + why + ").");
    };
    if (!IsFtpUrl(url)) throw wrong("elle doit commencer par ftp://");
    if (url.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
        throw wrong("un saut de ligne ou un caractère nul ne peut pas être envoyé au serveur");
    const std::string rest = url.substr(6);
    const std::size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? "" : rest.substr(slash + 1);
    const std::size_t at = authority.rfind('@');
    if (at == std::string::npos || at == 0) throw wrong("indiquez l'utilisateur : ftp://UTILISATEUR@HOTE/CHEMIN");
    FtpFolderUrl target;
    target.user = PercentDecoded(authority.substr(0, at), url);
    std::string hostPort = authority.substr(at + 1);
    const std::size_t colon = hostPort.rfind(':');
    if (colon != std::string::npos && hostPort.find(']', colon) == std::string::npos) {
        const auto port = ReadDigits(hostPort.substr(colon + 1), 65535);
        if (!port || *port < 1) throw wrong("port incorrect");
        target.port = static_cast<int>(*port);
        hostPort = hostPort.substr(0, colon);
    }
    if (hostPort.size() > 2 && hostPort.front() == '[' && hostPort.back() == ']') hostPort = hostPort.substr(1, hostPort.size() - 2);
    if (hostPort.empty()) throw wrong("hôte absent");
    target.host = hostPort;
    // "/" separates the folder names; empty names (a final "/", "//") are dropped.
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t cut = path.find('/', start);
        if (cut == std::string::npos) cut = path.size();
        const std::string name = PercentDecoded(path.substr(start, cut - start), url);
        if (name.find_first_of("\\/") != std::string::npos) throw wrong("un nom de dossier ne peut pas contenir « / » ni « \\ »");
        if (!name.empty()) target.folder += (target.folder.empty() ? "" : "\\") + name;
        start = cut + 1;
    }
    return target;
}

BatchCommand ParseBatchArguments(const std::vector<std::string>& arguments) {
    BatchCommand command;
    bool displayOptionGiven = false;
    bool otherThanDigestsGiven = false;
    bool formatGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw BatchUsageError("L'option " + option + " attend une valeur.");
            return arguments[++i];
        };
        const bool displayOption = option == "--chemin" || option == "--dates" || option == "--sans-extensions" ||
                                   option == "--md5" || option == "--barres-obliques" || option == "--debut" ||
                                   option == "--fin";
        displayOptionGiven = displayOptionGiven || displayOption;
        otherThanDigestsGiven = otherThanDigestsGiven || (displayOption && option != "--md5");
        if (option == "--aide" || option == "-h" || option == "/?") {
            return BatchCommand{};
        } else if (option == "--liste" || option == "--rapport" || option == "--inventaire") {
            SetCommand(command,
                       option == "--liste"     ? BatchCommand::List
                       : option == "--rapport" ? BatchCommand::Report
                                               : BatchCommand::Inventory,
                       option);
            command.folder = value();
        } else if (option == "--comparer") {
            SetCommand(command, BatchCommand::Compare, option);
            command.reports[0] = value();
            if (i + 1 >= arguments.size()) throw BatchUsageError("L'option --comparer attend deux rapports.");
            command.reports[1] = value();
        } else if (option == "--chemin") {
            command.options.pathForm = PathFormNamed(value());
        } else if (option == "--dates") {
            command.options.showDates = true;
        } else if (option == "--sans-extensions") {
            command.options.hideExtensions = true;
        } else if (option == "--md5") {
            command.options.showDigests = true;
        } else if (option == "--barres-obliques") {
            command.options.forwardSlashes = true;
        } else if (option == "--debut") {
            command.options.prefix = value();
        } else if (option == "--fin") {
            command.options.suffix = value();
        } else if (option == "--tolerance") {
            const std::string seconds = value();
            const auto read = ReadDigits(seconds, INT32_MAX);
            if (!read)
                throw BatchUsageError("L'option --tolerance attend un nombre de secondes (0 ou plus), pas « " + seconds + " ».");
            command.tolerance.seconds = static_cast<int>(*read);
        } else if (option == "--heure-ete") {
            command.tolerance.ignoreHourShift = true;
        } else if (option == "--exclure" || option == "--inclure") {
            const std::string& pattern = value();
            AddPattern(command.filter, option, pattern);
            command.filterOptions.push_back(option + " " + pattern);
        } else if (option == "--reprendre") {
            command.resumeFrom = value();
        } else if (option == "--format") {
            command.auditFormat = AuditFormatNamed(value());
            formatGiven = true;
        } else if (option == "--actif") {
            command.activeMode = true;
        } else if (option == "--mlsd") {
            command.mlsd = true;
        } else if (option == "--connexions") {
            const std::string typed = value();
            const std::optional<int> count = FtpConnectionsOf(typed);
            if (!count) throw BatchUsageError("L'option --connexions attend un nombre de connexions de 1 à 16, pas « " + typed + " ».");
            command.connections = *count;
            command.connectionsGiven = true;
        } else if (option == "--tls" || option == "--sans-tls") {
            const BatchTls tls = option == "--tls" ? BatchTls::Require : BatchTls::Off;
            if (command.tls != BatchTls::Try && command.tls != tls)
                throw BatchUsageError("Les options --tls et --sans-tls s'excluent l'une l'autre.");
            command.tls = tls;
        } else if (option == "--empreinte") {
            const std::string typed = value();
            command.trustedFingerprint = ReadFingerprint(typed);
            if (!command.trustedFingerprint)
                throw BatchUsageError("L'option --empreinte attend l'empreinte SHA-256 d'un certificat (64 chiffres hexadécimaux, "
                                      "par paires séparées ou non par « : »), pas « " + typed + " ».");
        } else if (option == "--sortie") {
            command.output = value();
        } else {
            throw BatchUsageError("Option inconnue : « " + option + " ».");
        }
    }
    CheckCommand(command, displayOptionGiven, otherThanDigestsGiven);
    if (command.kind != BatchCommand::Compare && IsFtpUrl(command.folder)) command.ftp = ParseFtpFolderUrl(command.folder);
    // A comparison's second operand may be a folder on a server, listed at once.
    if (command.kind == BatchCommand::Compare && IsFtpUrl(command.reports[1])) command.ftp = ParseFtpFolderUrl(command.reports[1]);
    if (command.kind != BatchCommand::Compare && command.tolerance != DateTolerance{})
        throw BatchUsageError("Les options --tolerance et --heure-ete ne s'appliquent qu'à --comparer.");
    if (command.activeMode && !command.ftp) throw BatchUsageError("L'option --actif ne s'applique qu'à un dossier FTP.");
    if (command.mlsd && !command.ftp) throw BatchUsageError("L'option --mlsd ne s'applique qu'à un dossier FTP.");
    if (command.connectionsGiven && !command.ftp)
        throw BatchUsageError("L'option --connexions ne s'applique qu'à un dossier FTP.");
    if (formatGiven && command.kind != BatchCommand::Compare)
        throw BatchUsageError("L'option --format ne s'applique qu'à --comparer.");
    if (command.kind == BatchCommand::Inventory && command.ftp && command.options.showDigests)
        throw BatchUsageError("Un inventaire FTP ne peut pas donner de MD5 : les fichiers du serveur ne sont pas lus. "
                              "Retirez --md5.");
    if (command.tls != BatchTls::Try && !command.ftp)
        throw BatchUsageError(std::string("L'option ") + (command.tls == BatchTls::Require ? "--tls" : "--sans-tls") +
                              " ne s'applique qu'à un dossier FTP.");
    if (command.trustedFingerprint && !command.ftp) throw BatchUsageError("L'option --empreinte ne s'applique qu'à un dossier FTP.");
    if (command.trustedFingerprint && command.tls == BatchTls::Off)
        throw BatchUsageError("L'option --empreinte ne va pas avec --sans-tls : sans chiffrement, aucun certificat n'est présenté.");
    return command;
}

std::string InventoryOptionsText(const BatchCommand& command) {
    std::string text = command.options.showDigests ? "--md5" : "";
    auto add = [&text](const std::string& option) { text += (text.empty() ? "" : " ") + option; };
    for (const auto& option : command.filterOptions) add(option);
    if (command.resumeFrom) add("--reprendre " + *command.resumeFrom);
    return text;
}

const char* BatchUsageText() {
    return "Varnolet en ligne de commande : liste les fichiers d'un dossier et de ses sous-dossiers,\n"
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
           "Options :\n"
           "  --chemin complet|relatif|nom|parent\n"
           "                      chemin complet (par défaut), chemin relatif, nom des fichiers\n"
           "                      uniquement, ou chemin relatif précédé du dossier parent\n"
           "  --dates             ajoute la date de modification de chaque fichier\n"
           "  --sans-extensions   masque les extensions\n"
           "  --md5               ajoute le MD5 de chaque fichier\n"
           "  --barres-obliques   remplace tous les \\ par des /\n"
           "  --debut TEXTE       ajoute TEXTE au début de chaque ligne\n"
           "  --fin TEXTE         ajoute TEXTE à la fin de chaque ligne\n"
           "  --exclure MOTIF     laisse de côté les fichiers et les dossiers que MOTIF désigne\n"
           "                      (répétable) ; un dossier exclu n'est pas parcouru\n"
           "  --inclure MOTIF     ne garde que les fichiers que l'un des MOTIF désigne (répétable) ;\n"
           "                      les dossiers sont tous parcourus, sauf ceux exclus\n"
           "  --sortie FICHIER    écrit le résultat dans FICHIER au lieu de la sortie standard\n"
           "  --actif             connexions de données FTP en mode actif (passif par défaut)\n"
           "  --mlsd              listes FTP par MLSD quand le serveur le propose : dates exactes à la\n"
           "                      seconde, converties en heure locale (LIST sinon, comme par défaut)\n"
           "  --connexions N      liste les dossiers FTP sur N connexions à la fois (1 à 16, 8 par\n"
           "                      défaut) ; le résultat est le même quel que soit N\n"
           "  --tls               exige une connexion FTP chiffrée (TLS) : rien n'est envoyé en clair\n"
           "                      si le serveur la refuse\n"
           "  --sans-tls          FTP sans chiffrement, sans même le proposer au serveur\n"
           "  --empreinte SHA256  fait confiance, pour cette fois, au certificat du serveur de cette\n"
           "                      empreinte SHA-256 quand le système ne le reconnaît pas\n"
           "  --tolerance SECONDES\n"
           "                      --comparer : deux dates à SECONDES secondes au plus l'une de l'autre\n"
           "                      sont la même date (copies entre FAT, NTFS et serveurs FTP : 2)\n"
           "  --heure-ete         --comparer : deux dates à une heure exacte l'une de l'autre (à la\n"
           "                      tolérance près) sont la même date (rapports d'hiver et d'été)\n"
           "  --reprendre ANCIEN.csv\n"
           "                      --inventaire --md5 : un fichier dont le chemin, la taille et la date\n"
           "                      sont ceux d'ANCIEN.csv reprend son MD5 sans être relu\n"
           "  --format texte|csv  --comparer de deux inventaires : le résultat en texte (par défaut)\n"
           "                      ou en CSV, une ligne par différence\n"
           "  --aide              affiche cette aide\n"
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
}
