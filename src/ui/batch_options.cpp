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

BatchCommand ParseBatchArguments(const std::vector<std::string>& arguments) {
    BatchCommand command;
    bool listGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw BatchUsageError("L'option " + option + " attend une valeur.");
            return arguments[++i];
        };
        if (option == "--aide" || option == "-h" || option == "/?") {
            command.kind = BatchCommand::Help;
            return command;
        } else if (option == "--liste") {
            if (listGiven) throw BatchUsageError("L'option --liste est donnée deux fois.");
            command.folder = value();
            listGiven = true;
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
    if (!listGiven) throw BatchUsageError("Indiquez le dossier à lister avec --liste DOSSIER.");
    if (command.folder.empty()) throw BatchUsageError("Le dossier à lister est vide.");
    command.kind = BatchCommand::List;
    return command;
}

const char* BatchUsageText() {
    return "Varnolet en ligne de commande : liste les fichiers d'un dossier et de ses sous-dossiers.\n"
           "\n"
           "Utilisation :\n"
           "  varnolet-cli --liste DOSSIER [options]\n"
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
           "  --sortie FICHIER    écrit la liste dans FICHIER au lieu de la sortie standard\n"
           "  --aide              affiche cette aide\n"
           "\n"
           "Codes de sortie : 0 liste complète, 1 liste incomplète (dossiers ou fichiers illisibles,\n"
           "détaillés sur la sortie d'erreur), 2 erreur (option incorrecte, dossier introuvable,\n"
           "écriture impossible).\n";
}
