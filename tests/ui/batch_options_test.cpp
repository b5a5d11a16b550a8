/*
 * Turns argument lists into BatchCommand values through ParseBatchArguments and checks the fields
 * that come back, or the message of the BatchUsageError thrown instead. Accepted lines are read
 * field by field; refused ones are kept in tables of arguments and message fragment, which
 * ExpectRefused runs one row at a time. ParseFtpFolderUrl, BatchUsageText and InventoryOptionsText
 * are also called directly, for the parts of an address, the help text and the options named in an
 * inventory. The tests share no state, so they can run in any order.
 */
#include "ui/batch_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The command line is refused with a message that holds fragment.
void ExpectRefused(const std::vector<std::string>& arguments, const std::string& fragment) {
    // A refusal is a BatchUsageError and nothing else: an exception of another type is not caught
    // here and fails the whole test. Both checks below are non-fatal, so one wrong row of a table
    // does not hide the rows after it.
    try {
        ParseBatchArguments(arguments);
        // Reached only when the parser returned without throwing. The arguments are printed
        // because the calling loops add no trace of their own to say which row failed.
        ADD_FAILURE() << "accepted: " << ::testing::PrintToString(arguments);
    } catch (const BatchUsageError& e) {
        // The fragment is sought byte for byte anywhere in the message, so accents and « » must be
        // in the same encoding here as in the parser. An empty fragment would match any message
        // and check nothing but the type of the exception.
        EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
}

}  // namespace

// The prefix "copy " and the suffix " x" must come back with their spaces: trimming them would
// glue the added text to the paths of the listing.
TEST(BatchOptions, AListingWithEveryOption) {
    const BatchCommand c = ParseBatchArguments({"--liste", "C:\\Data", "--chemin", "parent", "--dates", "--sans-extensions",
                                                "--md5", "--barres-obliques", "--debut", "copy ", "--fin", " x",
                                                "--sortie", "liste.txt"});
    EXPECT_EQ(c.kind, BatchCommand::List);
    EXPECT_EQ(c.folder, "C:\\Data");
    EXPECT_EQ(c.options.pathForm, ParentAndRelativePath);
    // The four switches are checked as one condition, so a failure says that one of them is unset
    // but not which.
    EXPECT_TRUE(c.options.showDates && c.options.hideExtensions && c.options.showDigests && c.options.forwardSlashes);
    EXPECT_EQ(c.options.prefix, "copy ");
    EXPECT_EQ(c.options.suffix, " x");
    EXPECT_EQ(c.output, "liste.txt");
}

TEST(BatchOptions, Defaults) {
    const BatchCommand c = ParseBatchArguments({"--liste", "."});
    EXPECT_EQ(c.options.pathForm, FullPath);
    EXPECT_FALSE(c.options.showDates || c.options.hideExtensions || c.options.showDigests || c.options.forwardSlashes);
    // No output is an empty optional, not an empty string, so code that uses the command has to
    // test it before reading the path.
    EXPECT_FALSE(c.output.has_value());
}

TEST(BatchOptions, PathForms) {
    const std::pair<const char*, int> cases[] = {
        {"complet", FullPath}, {"relatif", RelativePath}, {"nom", FileNameOnly}, {"parent", ParentAndRelativePath}};
    for (const auto& [name, form] : cases)
        EXPECT_EQ(ParseBatchArguments({"--liste", "x", "--chemin", name}).options.pathForm, form);
}

// --comparer takes the two arguments after it, and their order is kept: the first goes to
// reports[0], the second to reports[1]. Swapping them would turn the comparison round.
TEST(BatchOptions, ReportAndComparison) {
    const BatchCommand report = ParseBatchArguments({"--rapport", "C:\\Photos", "--sortie", "p.rap"});
    EXPECT_EQ(report.kind, BatchCommand::Report);
    EXPECT_EQ(report.folder, "C:\\Photos");
    EXPECT_EQ(report.output, "p.rap");

    const BatchCommand comparison = ParseBatchArguments({"--comparer", "a.rap", "b.rap"});
    EXPECT_EQ(comparison.kind, BatchCommand::Compare);
    EXPECT_EQ(comparison.reports[0], "a.rap");
    EXPECT_EQ(comparison.reports[1], "b.rap");
    EXPECT_FALSE(comparison.output);
}

TEST(BatchOptions, Help) {
    EXPECT_EQ(ParseBatchArguments({"--aide"}).kind, BatchCommand::Help);
    // --aide wins over a command already read, so adding it to an otherwise complete line asks for
    // the help and the listing is dropped.
    EXPECT_EQ(ParseBatchArguments({"--liste", "x", "--aide"}).kind, BatchCommand::Help);
}

// --aide is made from the table of options: its text stays the one users know, byte for byte.
TEST(BatchOptions, HelpTextIsTheKnownOne) {
    // Binary mode keeps the line ends as they are in the file; text mode on Windows would turn CR
    // LF into LF and the comparison would no longer be byte for byte. VARNOLET_SOURCE_DIR has to
    // be a string literal, since it is joined to the path by the compiler.
    std::ifstream file(VARNOLET_SOURCE_DIR "/tests/fixtures/batch/aide.txt", std::ios::binary);
    std::ostringstream known;
    known << file.rdbuf();
    // A file that cannot be opened leaves the stream empty. Stopping here tells that case from a
    // help text that really differs.
    ASSERT_FALSE(known.str().empty());
    EXPECT_EQ(BatchUsageText(), known.str());
}

TEST(BatchOptions, MistakesAreNamed) {
    // A missing value and an empty one are different mistakes: "--liste" alone lacks its value,
    // while "--liste" followed by "" has one that is empty. Names must match in full, so "--md" is
    // not taken as short for --md5. The same command twice is reported as given twice, two
    // different commands as more than one at a time.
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
        {{"--comparer", "a.rap"}, "deux rapports"},
        {{"--comparer", "a.rap", ""}, "vide"},
        {{"--rapport", ""}, "vide"},
        {{"--liste", "a", "--rapport", "b"}, "Une seule commande"},
        {{"--rapport", "a", "--dates"}, "qu'à --liste"},
        {{"--comparer", "a", "b", "--md5"}, "qu'à --liste"},
    };
    for (const auto& [arguments, fragment] : cases) ExpectRefused(arguments, fragment);
}

// The address is split before its escapes are decoded: in "jean.dupont%40maison@hote" the plain @
// ends the user, and %40 becomes an @ inside it. The folder comes back without a slash at either
// end and with backslashes between names, so "/pub/img/" gives "pub\img" and the root gives "".
// The brackets of an IPv6 host are removed, and the colons within them do not start a port.
// Without a port, 21 is used.
TEST(BatchOptions, FtpFolders) {
    struct Case {
        const char* url;
        const char* user;
        const char* host;
        int port;
        const char* folder;
    } cases[] = {
        {"ftp://marie@ftp.example.org", "marie", "ftp.example.org", 21, ""},
        {"ftp://marie@ftp.example.org/", "marie", "ftp.example.org", 21, ""},
        {"ftp://marie@127.0.0.1:2121/pub/img/", "marie", "127.0.0.1", 2121, "pub\\img"},
        {"ftp://jean.dupont%40maison@hote/Mes%20photos/%C3%A9t%C3%A9", "jean.dupont@maison", "hote", 21,
         "Mes photos\\été"},
        {"ftp://a@[::1]:21/x", "a", "::1", 21, "x"},
        // The scheme in any letter case.
        {"FTP://a@h/X", "a", "h", 21, "X"},
        {"Ftp://a@h/", "a", "h", 21, ""},
    };
    for (const auto& c : cases) {
        const FtpFolderUrl target = ParseFtpFolderUrl(c.url);
        EXPECT_EQ(target.user, c.user) << c.url;
        EXPECT_EQ(target.host, c.host) << c.url;
        EXPECT_EQ(target.port, c.port) << c.url;
        EXPECT_EQ(target.folder, c.folder) << c.url;
    }
    const BatchCommand command = ParseBatchArguments({"--rapport", "ftp://a@h/pub", "--actif"});
    // Stops the test when there is no FTP target, because the next line reads through the
    // optional.
    ASSERT_TRUE(command.ftp);
    EXPECT_EQ(command.ftp->folder, "pub");
    EXPECT_TRUE(command.activeMode);
    EXPECT_FALSE(command.mlsd);
    EXPECT_TRUE(ParseBatchArguments({"--liste", "ftp://a@h/pub", "--mlsd"}).mlsd);
    // Here --mlsd comes before anything says that an FTP folder is involved, and that folder is
    // only the second side of the comparison. Whether such an option applies can therefore be
    // judged only once the whole line has been read.
    EXPECT_TRUE(ParseBatchArguments({"--mlsd", "--comparer", "a.rap", "ftp://a@h/"}).mlsd);
    EXPECT_TRUE(ParseBatchArguments({"--liste", "fTp://a@h/pub"}).ftp.has_value());
    EXPECT_TRUE(ParseBatchArguments({"--comparer", "a.rap", "FTP://a@h/"}).ftp.has_value());
    EXPECT_EQ(command.connections, DefaultBatchFtpConnections);
    // 1 and 16 are the ends of the accepted range; 0 and 17 are refused in
    // WrongFtpAddressesAreNamed. A change of the limits has to be made in both tests.
    EXPECT_EQ(ParseBatchArguments({"--liste", "ftp://a@h/pub", "--connexions", "1"}).connections, 1);
    EXPECT_EQ(ParseBatchArguments({"--connexions", "16", "--inventaire", "ftp://a@h/"}).connections, 16);
}

TEST(BatchOptions, WrongFtpAddressesAreNamed) {
    // An escaped separator is refused because decoding would make it a folder boundary: "a%5Cb"
    // would become "a\b", the same result as "a/b". Line ends and null characters are refused both
    // escaped and raw, with a message for each form. A port must be a number through its last
    // character, so "2x" is not read as 2.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--liste", "ftp://hote/pub"}, "UTILISATEUR"},
        {{"--liste", "ftp://a@/pub"}, "hôte absent"},
        {{"--liste", "ftp://a@h:0/"}, "port incorrect"},
        {{"--liste", "ftp://a@h:99999/"}, "port incorrect"},
        {{"--liste", "ftp://a@h:2x/"}, "port incorrect"},
        {{"--liste", "ftp://a@h/%zz"}, "% mal formé"},
        {{"--liste", "ftp://a@h/a%5Cb"}, "« \\ »"},
        {{"--liste", "ftp://a@h/a%2Fb"}, "« / »"},
        // Bytes that would end a command line early, in a name or in the user.
        {{"--liste", "ftp://a@h/x%0D%0ADELE%20y"}, "%00, %0D et %0A ne peuvent pas être envoyés au serveur"},
        {{"--liste", "ftp://a@h/x%0Ay"}, "%0A"},
        {{"--liste", "ftp://a%00b@h/"}, "%00"},
        {{"--liste", "ftp://a@h/x\ry"}, "un saut de ligne ou un caractère nul ne peut pas être envoyé au serveur"},
        {{"--liste", "C:\\dossier", "--actif"}, "--actif"},
        {{"--liste", "C:\\dossier", "--mlsd"}, "L'option --mlsd ne s'applique qu'à un dossier FTP."},
        {{"--comparer", "a.rap", "b.rap", "--mlsd"}, "--mlsd ne s'applique"},
        {{"--liste", "C:\\dossier", "--connexions", "4"}, "L'option --connexions ne s'applique qu'à un dossier FTP."},
        {{"--liste", "ftp://a@h/", "--connexions", "0"}, "de 1 à 16, pas « 0 »"},
        {{"--liste", "ftp://a@h/", "--connexions", "17"}, "de 1 à 16, pas « 17 »"},
        {{"--liste", "ftp://a@h/", "--connexions", "deux"}, "de 1 à 16, pas « deux »"},
        {{"--liste", "ftp://a@h/", "--connexions"}, "L'option --connexions attend une valeur."},
    };
    for (const auto& [arguments, fragment] : cases) ExpectRefused(arguments, fragment);
}

TEST(BatchOptions, EncryptionOfAnFtpFolder) {
    // The form in which a fingerprint is kept: 32 bytes as upper-case hex pairs joined by colons.
    // The 64 lower-case digits without colons given further down must come back in this form, so
    // that both spellings compare equal.
    const std::string fingerprint = "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89";
    const BatchCommand plain = ParseBatchArguments({"--liste", "ftp://a@h/pub"});
    EXPECT_EQ(plain.tls, FtpTls::Try);
    EXPECT_EQ(plain.trustedFingerprint, std::nullopt);
    EXPECT_EQ(ParseBatchArguments({"--liste", "ftp://a@h/pub", "--tls"}).tls, FtpTls::Require);
    EXPECT_EQ(ParseBatchArguments({"--sans-tls", "--rapport", "ftp://a@h/pub"}).tls, FtpTls::Off);
    // Repeating --tls is harmless and accepted, unlike repeating --liste; only --tls together with
    // --sans-tls contradicts itself.
    EXPECT_EQ(ParseBatchArguments({"--comparer", "a.rap", "ftp://a@h/", "--tls", "--tls"}).tls, FtpTls::Require);
    const BatchCommand trusted = ParseBatchArguments({"--liste", "ftp://a@h/", "--tls", "--empreinte", "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789"});
    EXPECT_EQ(trusted.trustedFingerprint, fingerprint);
    EXPECT_EQ(ParseBatchArguments({"--liste", "ftp://a@h/", "--empreinte", fingerprint}).trustedFingerprint, fingerprint);

    ExpectRefused({"--liste", "ftp://a@h/", "--tls", "--sans-tls"}, "s'excluent");
    ExpectRefused({"--liste", "C:\\dossier", "--tls"}, "--tls ne s'applique qu'à un dossier FTP");
    ExpectRefused({"--liste", "C:\\dossier", "--sans-tls"}, "--sans-tls ne s'applique qu'à un dossier FTP");
    ExpectRefused({"--comparer", "a.rap", "b.rap", "--empreinte", fingerprint}, "--empreinte ne s'applique qu'à un dossier FTP");
    // Without TLS the server shows no certificate, so there would be nothing to compare the
    // fingerprint with.
    ExpectRefused({"--liste", "ftp://a@h/", "--sans-tls", "--empreinte", fingerprint}, "ne va pas avec --sans-tls");
    // In turn: nothing, too few bytes, one byte too many (33), and the right length with a first
    // pair that is not hex. The last one fails on its digits alone, so a check of the length would
    // not be enough.
    for (const std::string& wrong : {std::string(), std::string("AB:CD"), fingerprint + ":00", std::string("zz") + fingerprint.substr(2)})
        ExpectRefused({"--liste", "ftp://a@h/", "--empreinte", wrong}, "attend l'empreinte SHA-256");
    ExpectRefused({"--liste", "ftp://a@h/", "--empreinte"}, "attend une valeur");
}

TEST(BatchOptions, DateToleranceOfAComparison) {
    EXPECT_EQ(ParseBatchArguments({"--comparer", "a.rap", "b.rap"}).tolerance, DateTolerance{});
    const BatchCommand c = ParseBatchArguments({"--comparer", "a.rap", "b.rap", "--tolerance", "2", "--heure-ete"});
    // The parentheses round DateTolerance{2, true} are needed: the preprocessor does not treat
    // braces as grouping, and the comma would split the value into two macro arguments.
    EXPECT_EQ(c.tolerance, (DateTolerance{2, true}));
    EXPECT_EQ(ParseBatchArguments({"--heure-ete", "--comparer", "a.rap", "b.rap"}).tolerance, (DateTolerance{0, true}));
    // Only plain digits are taken: a sign, even "+", a unit after the number or an empty value is
    // refused rather than read in part.
    for (const char* wrong : {"-1", "deux", "", "2s", "+2"})
        ExpectRefused({"--comparer", "a.rap", "b.rap", "--tolerance", wrong}, "attend un nombre de secondes");
    ExpectRefused({"--comparer", "a.rap", "b.rap", "--tolerance"}, "attend une valeur");
    ExpectRefused({"--liste", ".", "--heure-ete"}, "ne s'appliquent qu'à --comparer");
    ExpectRefused({"--rapport", ".", "--tolerance", "2"}, "ne s'appliquent qu'à --comparer");
}

TEST(BatchOptions, FiltersOfAListingOrAReport) {
    EXPECT_TRUE(ParseBatchArguments({"--liste", "."}).filter.Empty());

    // Repeated patterns add up, for a listing as for a report, local or FTP.
    const BatchCommand list = ParseBatchArguments(
        {"--exclure", "*.tmp", "--liste", "C:\\Data", "--exclure", "cache", "--inclure", "*.jpg", "--inclure", "docs/**"});
    const std::pair<const char*, bool> files[] = {
        {"a.jpg", true}, {"a.tmp", false}, {"docs\\x.pdf", true}, {"x.pdf", false}, {"B.JPG", true}};
    for (const auto& [path, kept] : files) EXPECT_EQ(list.filter.KeepsFile(path), kept) << path;
    // A pattern of one name applies at any depth: "cache" excludes the folder Cache below a.
    EXPECT_TRUE(list.filter.ExcludesFolder("a\\Cache"));

    const BatchCommand report = ParseBatchArguments({"--rapport", "ftp://a@h/pub", "--exclure", "node_modules"});
    EXPECT_TRUE(report.filter.ExcludesFolder("app\\node_modules"));
}

TEST(BatchOptions, WrongFiltersAreNamed) {
    // A pattern is refused when it holds no name (a blank, or slashes alone), when it would make
    // the filter pointless by keeping or dropping every file, or when it could match nothing. Each
    // would otherwise give a listing that looks normal but was not filtered as asked.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--liste", ".", "--exclure"}, "L'option --exclure attend une valeur."},
        {{"--liste", ".", "--inclure"}, "L'option --inclure attend une valeur."},
        {{"--liste", ".", "--exclure", ""}, "Le motif de --exclure est vide."},
        {{"--liste", ".", "--inclure", " "}, "Le motif de --inclure est vide."},
        {{"--liste", ".", "--exclure", "//"}, "Le motif de --exclure est vide."},
        {{"--liste", ".", "--inclure", "**"}, "Le motif « ** » de --inclure garderait tous les fichiers"},
        {{"--rapport", ".", "--inclure", "**/**"}, "Le motif « **/** » de --inclure garderait tous les fichiers"},
        // An exclusion that leaves nothing is no listing either.
        {{"--liste", ".", "--exclure", "*"}, "Le motif « * » de --exclure écarterait tous les fichiers"},
        {{"--inventaire", ".", "--exclure", "**"}, "Le motif « ** » de --exclure écarterait tous les fichiers"},
        // Patterns are read below the listed folder: a drive, an absolute path or ".\" never match.
        {{"--liste", ".", "--exclure", "C:\\Data\\*.tmp"}, "Le motif « C:\\Data\\*.tmp » de --exclure ne peut désigner aucun fichier"},
        {{"--inventaire", ".", "--inclure", "/docs/*.pdf"}, "Le motif « /docs/*.pdf » de --inclure ne peut désigner aucun fichier"},
        {{"--rapport", ".", "--exclure", ".\\cache"}, "Le motif « .\\cache » de --exclure ne peut désigner aucun fichier"},
        {{"--comparer", "a.rap", "b", "--exclure", "./cache"}, "Le motif « ./cache » de --exclure ne peut désigner aucun fichier"},
    };
    for (const auto& [arguments, fragment] : cases) ExpectRefused(arguments, fragment);
    // With --comparer they filter the folder listed on the spot.
    EXPECT_FALSE(ParseBatchArguments({"--comparer", "a.rap", "C:\\Data", "--exclure", "*.tmp"}).filter.Empty());
}

TEST(BatchOptions, InventoriesAndTheirAudit) {
    // --reprendre stands between the two filters here, yet the text expected from
    // InventoryOptionsText has it after them. The folder and --sortie are not part of that text.
    const BatchCommand inventory = ParseBatchArguments({"--inventaire", "C:\\Archives", "--md5", "--exclure", "*.tmp",
                                                        "--reprendre", "hier.csv", "--inclure", "docs/**", "--sortie", "nuit.csv"});
    EXPECT_EQ(inventory.kind, BatchCommand::Inventory);
    EXPECT_EQ(inventory.folder, "C:\\Archives");
    EXPECT_TRUE(inventory.options.showDigests);
    EXPECT_EQ(inventory.resumeFrom, "hier.csv");
    EXPECT_EQ(inventory.output, "nuit.csv");
    // The inventory's first comment names the options in the order given.
    EXPECT_EQ(InventoryOptionsText(inventory), "--md5 --exclure *.tmp --inclure docs/** --reprendre hier.csv");
    // An inventory with no option gives an empty text, not the name of the command or its folder.
    EXPECT_EQ(InventoryOptionsText(ParseBatchArguments({"--inventaire", "D:"})), "");

    const BatchCommand ftp = ParseBatchArguments({"--inventaire", "ftp://u@h/pub", "--actif"});
    ASSERT_TRUE(ftp.ftp);
    EXPECT_EQ(ftp.ftp->folder, "pub");

    EXPECT_EQ(ParseBatchArguments({"--comparer", "a.csv", "b.csv"}).auditFormat, BatchCommand::AuditFormat::Text);
    const BatchCommand audit = ParseBatchArguments({"--comparer", "a.csv", "C:\\Data", "--format", "csv", "--tolerance", "2"});
    EXPECT_EQ(audit.auditFormat, BatchCommand::AuditFormat::Csv);
    EXPECT_EQ(audit.tolerance.seconds, 2);
}

TEST(BatchOptions, InventoryMistakesAreNamed) {
    // Two of these rules work together: --reprendre needs --md5, and an FTP inventory refuses
    // --md5, so only the inventory of a local folder can be resumed. Relaxing one of them would
    // open a combination that the other now rules out.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--inventaire", ""}, "Le dossier de l'inventaire est vide."},
        {{"--inventaire", "a", "--dates"}, "Seule l'option --md5 s'applique à --inventaire."},
        {{"--inventaire", "a", "--md5", "--chemin", "nom"}, "Seule l'option --md5"},
        {{"--inventaire", "a", "--liste", "b"}, "Une seule commande à la fois : --liste, --rapport, --inventaire ou --comparer."},
        {{"--inventaire", "a", "--reprendre", "x.csv"}, "elle va avec --md5"},
        {{"--liste", "a", "--reprendre", "x.csv"}, "L'option --reprendre ne s'applique qu'à --inventaire."},
        {{"--inventaire", "a", "--md5", "--reprendre"}, "L'option --reprendre attend une valeur."},
        {{"--inventaire", "ftp://u@h/pub", "--md5"}, "Un inventaire FTP ne peut pas donner de MD5"},
        {{"--inventaire", "a", "--format", "csv"}, "L'option --format ne s'applique qu'à --comparer."},
        {{"--comparer", "a.csv", "b.csv", "--format", "xml"}, "Format inconnu : « xml » (texte ou csv)."},
        {{"--inventaire", "a", "--tolerance", "2"}, "ne s'appliquent qu'à --comparer"},
    };
    for (const auto& [arguments, fragment] : cases) ExpectRefused(arguments, fragment);
}
