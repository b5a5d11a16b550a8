#include "ui/batch_options.h"

#include <gtest/gtest.h>

TEST(BatchOptions, AListingWithEveryOption) {
    const BatchCommand c = ParseBatchArguments({"--liste", "C:\\Data", "--chemin", "parent", "--dates", "--sans-extensions",
                                                "--md5", "--barres-obliques", "--debut", "copy ", "--fin", " x",
                                                "--sortie", "liste.txt"});
    EXPECT_EQ(c.kind, BatchCommand::List);
    EXPECT_EQ(c.folder, "C:\\Data");
    EXPECT_EQ(c.options.pathForm, ParentAndRelativePath);
    EXPECT_TRUE(c.options.showDates && c.options.hideExtensions && c.options.showDigests && c.options.forwardSlashes);
    EXPECT_EQ(c.options.prefix, "copy ");
    EXPECT_EQ(c.options.suffix, " x");
    EXPECT_EQ(c.output, "liste.txt");
}

TEST(BatchOptions, Defaults) {
    const BatchCommand c = ParseBatchArguments({"--liste", "."});
    EXPECT_EQ(c.options.pathForm, FullPath);
    EXPECT_FALSE(c.options.showDates || c.options.hideExtensions || c.options.showDigests || c.options.forwardSlashes);
    EXPECT_FALSE(c.output.has_value());
}

TEST(BatchOptions, PathForms) {
    const std::pair<const char*, int> cases[] = {
        {"complet", FullPath}, {"relatif", RelativePath}, {"nom", FileNameOnly}, {"parent", ParentAndRelativePath}};
    for (const auto& [name, form] : cases)
        EXPECT_EQ(ParseBatchArguments({"--liste", "x", "--chemin", name}).options.pathForm, form);
}

TEST(BatchOptions, Help) {
    EXPECT_EQ(ParseBatchArguments({"--aide"}).kind, BatchCommand::Help);
    EXPECT_EQ(ParseBatchArguments({"--liste", "x", "--aide"}).kind, BatchCommand::Help);
}

TEST(BatchOptions, MistakesAreNamed) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{}, "--liste DOSSIER"},
        {{"--dates"}, "--liste DOSSIER"},
        {{"--liste"}, "L'option --liste attend une valeur."},
        {{"--liste", ""}, "vide"},
        {{"--liste", "a", "--liste", "b"}, "deux fois"},
        {{"--liste", "a", "--chemin", "absolu"}, "« absolu »"},
        {{"--liste", "a", "--sortie"}, "--sortie attend une valeur"},
        {{"--liste", "a", "--md"}, "Option inconnue : « --md »"},
        {{"dossier"}, "Option inconnue : « dossier »"},
    };
    for (const auto& [arguments, fragment] : cases) {
        try {
            ParseBatchArguments(arguments);
            ADD_FAILURE() << "accepted: " << ::testing::PrintToString(arguments);
        } catch (const BatchUsageError& e) {
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        }
    }
}
