/*
 * Builds the French warning for an incomplete listing: a singular or counted sentence, a blank
 * line, then the folder names.
 */
#include "ui/messages.h"

std::string UnreadableFoldersText(const std::vector<std::string>& folders) {
    constexpr std::size_t Named = 5;
    std::string text = folders.size() == 1 ? "Un dossier n'a pas pu être lu : la liste est incomplète."
                                           : std::to_string(folders.size()) +
                                                 " dossiers n'ont pas pu être lus : la liste est incomplète.";
    text += "\n";
    for (std::size_t i = 0; i < folders.size() && i < Named; ++i) text += "\n" + folders[i];
    // With seven folders, the sentence says 7, five are named and "..." ends the text.
    if (folders.size() > Named) text += "\n...";
    return text;
}
