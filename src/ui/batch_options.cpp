#include "ui/batch_options.h"

#include <array>
#include <utility>

namespace {

const std::array<std::pair<const char*, int>, 4> PathFormNames = {{
    {"complet", FullPath}, {"relatif", RelativePath}, {"nom", FileNameOnly}, {"parent", ParentAndRelativePath}}};

int PathFormNamed(const std::string& name) {
    for (const auto& [text, form] : PathFormNames)
        if (name == text) return form;
    throw BatchUsageError("Forme de chemin inconnue : « " + name + " » (complet, relatif, nom ou parent).");
}

}  // namespace

namespace {

// The one command of a command line: --liste, --rapport or --comparer.
void SetCommand(BatchCommand& command, BatchCommand::Kind kind, const std::string& option) {
    if (command.kind == kind) throw BatchUsageError("L'option " + option + " est donnée deux fois.");
    if (command.kind != BatchCommand::Help)
        throw BatchUsageError("Une seule commande à la fois : --liste, --rapport ou --comparer.");
    command.kind = kind;
}

void CheckCommand(const BatchCommand& command, bool displayOptionGiven) {
    switch (command.kind) {
    case BatchCommand::Help:
        throw BatchUsageError("Indiquez le dossier à lister avec --liste DOSSIER.");
    case BatchCommand::List:
    case BatchCommand::Report:
        if (command.folder.empty())
            throw BatchUsageError(command.kind == BatchCommand::List ? "Le dossier à lister est vide."
                                                                     : "Le dossier du rapport est vide.");
        break;
    case BatchCommand::Compare:
        if (command.reports[0].empty() || command.reports[1].empty())
            throw BatchUsageError("Le nom d'un rapport à comparer est vide.");
        break;
    }
    if (displayOptionGiven && command.kind != BatchCommand::List)
        throw BatchUsageError("Les options d'affichage ne s'appliquent qu'à --liste.");
}

}  // namespace

BatchCommand ParseBatchArguments(const std::vector<std::string>& arguments) {
    BatchCommand command;
    bool displayOptionGiven = false;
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
        if (option == "--aide" || option == "-h" || option == "/?") {
            return BatchCommand{};
        } else if (option == "--liste" || option == "--rapport") {
            SetCommand(command, option == "--liste" ? BatchCommand::List : BatchCommand::Report, option);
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
        } else if (option == "--sortie") {
            command.output = value();
        } else {
            throw BatchUsageError("Option inconnue : « " + option + " ».");
        }
    }
    CheckCommand(command, displayOptionGiven);
    return command;
}

const char* BatchUsageText() {
    return "Varnolet en ligne de commande : liste les fichiers d'un dossier et de ses sous-dossiers,\n"
           "écrit le rapport d'un dossier ou compare deux rapports.\n"
           "\n"
           "Utilisation :\n"
           "  varnolet-cli --liste DOSSIER [options]\n"
           "  varnolet-cli --rapport DOSSIER [--sortie FICHIER.rap]\n"
           "  varnolet-cli --comparer RAPPORT1 RAPPORT2 [--sortie FICHIER.txt]\n"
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
           "  --sortie FICHIER    écrit le résultat dans FICHIER au lieu de la sortie standard\n"
           "  --aide              affiche cette aide\n"
           "\n"
           "Codes de sortie : 0 liste complète, 1 liste incomplète (dossiers ou fichiers illisibles,\n"
           "détaillés sur la sortie d'erreur), 2 erreur (option incorrecte, dossier introuvable,\n"
           "écriture impossible).\n"
           "--rapport : 0 rapport écrit (1 si des dossiers n'ont pas pu être lus), 2 erreur.\n"
           "--comparer : 0 aucune différence, 1 différences, 2 rapport invalide ou erreur.\n";
}
