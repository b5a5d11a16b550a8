/*
 * Pins the French wording shown to the user by comparing whole strings, so one changed space,
 * accent or line break fails.
 */
#include "text/box_texts.h"
#include "ui/messages.h"

#include <gtest/gtest.h>

TEST(Messages, BoxTexts) {
    EXPECT_EQ(ErrorBoxText("Vous devez choisir un type de dossier !"), "Erreur !\n\nVous devez choisir un type de dossier !");
    // Here a full stop is added only after a letter or a slash; "Fin." and an empty message stay
    // as they are.
    const std::pair<const char*, const char*> reports[] = {
        {"Accès refusé", "Accès refusé."}, {"Fin.", "Fin."}, {"Quoi !", "Quoi !"}, {"espace ", "espace "},
        {"virgule,", "virgule,"}, {"", ""}, {"tiret-", "tiret-"}, {"barre/", "barre/."}, {"été", "été."},
    };
    for (const auto& [message, text] : reports) EXPECT_EQ(FailureReportText(message), text);
}

TEST(Messages, UnreadableFolders) {
    EXPECT_EQ(UnreadableFoldersText({"C:\\a"}), "Un dossier n'a pas pu être lu : la liste est incomplète.\n\nC:\\a");
    const std::string many = UnreadableFoldersText({"1", "2", "3", "4", "5", "6", "7"});
    EXPECT_EQ(many, "7 dossiers n'ont pas pu être lus : la liste est incomplète.\n\n1\n2\n3\n4\n5\n...");
}
