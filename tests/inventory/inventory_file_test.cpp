#include "inventory/inventory_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char Bom[] = "\xEF\xBB\xBF";
const std::string Header = std::string(InventoryColumns) + "\r\n";
const std::string Md5 = "0cc175b9c0f1b6a831c399e269772661";
constexpr std::int64_t Dec16 = 1797401408;   // 2026-12-16T06:10:08Z

InventoryEntry Entry(std::string path, std::int64_t size = 10, std::string md5 = Md5,
                     DatePrecision precision = DatePrecision::Second, std::int64_t modified = Dec16) {
    return {std::move(path), {size, modified, precision}, std::move(md5)};
}

// The inventory of bytes read in pieces of pieceBytes, or the message of its fault.
std::string ReadInPieces(const std::string& bytes, std::size_t pieceBytes, Inventory& inventory,
                         const std::string& fileName = "nuit.csv") {
    try {
        InventoryEntries entries;
        InventoryFileReader reader(fileName, [&entries](const InventoryEntryView& entry) { entries.push_back(entry); });
        for (std::size_t at = 0; at < bytes.size(); at += pieceBytes) reader.Add(std::string_view(bytes).substr(at, pieceBytes));
        inventory = reader.Finish();
        inventory.entries = std::move(entries);
    } catch (const InvalidInventory& e) {
        return e.what();
    }
    return "(read)";
}

// The message of the fault of bytes, or "(read)"; the same read in small pieces (a fault may be
// seen only when later bytes come, never another one).
std::string MessageOf(const std::string& bytes, const std::string& fileName = "nuit.csv") {
    std::string message = "(read)";
    try {
        ParseInventory(bytes, fileName);
    } catch (const InvalidInventory& e) {
        message = e.what();
    }
    for (const std::size_t pieceBytes : {1, 2, 3, 5}) {
        Inventory unused;
        EXPECT_EQ(ReadInPieces(bytes, pieceBytes, unused, fileName), message) << "pieces of " << pieceBytes;
    }
    return message;
}

// The inventory read from pieces of each size up to maxPieceBytes is that of the whole bytes.
void ExpectSameInPieces(const std::string& bytes, const Inventory& whole, std::size_t maxPieceBytes) {
    for (std::size_t pieceBytes = 1; pieceBytes <= maxPieceBytes; ++pieceBytes) {
        Inventory inventory;
        EXPECT_EQ(ReadInPieces(bytes, pieceBytes, inventory), "(read)") << "pieces of " << pieceBytes;
        EXPECT_EQ(inventory, whole) << "pieces of " << pieceBytes;
    }
}

// What bytes given in pieces of pieceBytes read as: the paths of the entries, each in [], then
// the folders not read as (path: reason); or the message of the fault. entriesBeforeFinish counts
// the entries handed over before the end of the file was told.
std::string PathsOrFault(std::string_view bytes, std::size_t pieceBytes, std::size_t& entriesBeforeFinish) {
    std::string read;
    bool finishing = false;
    entriesBeforeFinish = 0;
    try {
        InventoryFileReader reader("nuit.csv", [&](const InventoryEntryView& entry) {
            read += "[" + std::string(entry.path) + "]";
            if (!finishing) ++entriesBeforeFinish;
        });
        for (std::size_t at = 0; at < bytes.size(); at += pieceBytes) reader.Add(bytes.substr(at, pieceBytes));
        finishing = true;
        for (const auto& folder : reader.Finish().unreadFolders) read += "(" + folder.path + ": " + folder.reason + ")";
    } catch (const InvalidInventory& e) {
        return e.what();
    }
    return read;
}

}  // namespace

TEST(IsoUtcText, WritesAndReadsTheSecond) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {Dec16, "2026-12-16T06:10:08Z"},
        {-1, "1969-12-31T23:59:59Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {-11644473600, "1601-01-01T00:00:00Z"},
        {-62135596800, "0001-01-01T00:00:00Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsoUtcText(c.seconds), c.text) << c.seconds;
        EXPECT_EQ(ParseIsoUtcText(c.text), c.seconds) << c.text;
    }
    // Outside the years the form has, the nearest date it can write.
    EXPECT_EQ(IsoUtcText(INT64_MAX), "9999-12-31T23:59:59Z");
    EXPECT_EQ(IsoUtcText(INT64_MIN), "0001-01-01T00:00:00Z");
}

TEST(IsoUtcText, RefusesAnyOtherForm) {
    for (const char* text : {"", "2026-12-16T06:10:08", "2026-12-16 06:10:08Z", "2026-12-16T06:10:08z",
                             "2026-12-16T06:10:08.5Z", "2026-12-16T06:10Z", "26-12-16T06:10:08Z",
                             "+026-12-16T06:10:08Z", "2026-1-016T06:10:08Z", "2026-13-16T06:10:08Z",
                             "2026-00-16T06:10:08Z", "2026-02-29T06:10:08Z", "2026-04-31T06:10:08Z",
                             "2026-12-16T24:00:00Z", "2026-12-16T23:60:00Z", "2026-12-16T23:59:60Z",
                             "0000-01-01T00:00:00Z", "2026-12-16T06:10:08+01:00", " 2026-12-16T06:10:08Z",
                             "2026-12-16T06:10:0-Z", "2026-12-16T06:10: 8Z"})
        EXPECT_FALSE(ParseIsoUtcText(text)) << text;
}

TEST(PrecisionText, NamesEachPrecision) {
    for (const auto precision : {DatePrecision::Second, DatePrecision::Minute, DatePrecision::Day})
        EXPECT_EQ(ParsePrecisionText(PrecisionText(precision)), precision);
    EXPECT_STREQ(PrecisionText(DatePrecision::Second), "s");
    EXPECT_STREQ(PrecisionText(DatePrecision::Minute), "min");
    EXPECT_STREQ(PrecisionText(DatePrecision::Day), "jour");
    for (const char* text : {"", "S", "sec", "minute", "Jour", " s", "jours"}) EXPECT_FALSE(ParsePrecisionText(text));
}

TEST(CsvField, QuotesWhatASpreadsheetWouldSplitOrTrim) {
    struct Case {
        const char* text;
        const char* field;
    } cases[] = {
        {"photo.jpg", "photo.jpg"},
        {"", ""},
        {"a;b", "\"a;b\""},
        {"dit \"non\"", "\"dit \"\"non\"\"\""},
        {"\"", "\"\"\"\""},
        {"a\r\nb", "\"a\r\nb\""},
        {"a\rb", "\"a\rb\""},
        {"a\nb", "\"a\nb\""},
        {" devant", "\" devant\""},
        {"derrière ", "\"derrière \""},
        {"au milieu", "au milieu"},
        {"#1", "\"#1\""},
        {"n°#1", "n°#1"},
        {"a,b\tc'd", "a,b\tc'd"},
    };
    for (const auto& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

TEST(InventoryFileBytes, WritesTheSpreadsheetForm) {
    Inventory inventory;
    inventory.comments = {"Varnolet — inventaire de « C:\\Archives »", "deux\r\nlignes"};
    inventory.entries = {Entry("2008\\photo.jpg", 48213, Md5, DatePrecision::Second, Dec16),
                         Entry("a;b.txt", 0, "", DatePrecision::Minute, 0),
                         Entry("#notes", 5, "illisible", DatePrecision::Day, -86400),
                         Entry("=HYPERLINK(\"x\")", 1, "", DatePrecision::Second, 0),
                         Entry("'cité", 1, "", DatePrecision::Second, 0)};
    inventory.unreadFolders = {{"privé", "Accès refusé"}, {"a;b", "deux\r\nlignes"}};
    inventory.carried = {{"2008\\photo.jpg", "fichier illisible : Violation de partage"},
                         {"=HYPERLINK(\"x\")", "dossier « = » illisible ; coupé"}};
    EXPECT_EQ(InventoryFileBytes(inventory),
              std::string(Bom) +
                  "# Varnolet — inventaire de « C:\\Archives »\r\n"
                  "# deux\r\n"
                  "# lignes\r\n"
                  "chemin;taille;modification_utc;precision;md5\r\n"
                  "2008\\photo.jpg;48213;2026-12-16T06:10:08Z;s;0cc175b9c0f1b6a831c399e269772661\r\n"
                  "\"a;b.txt\";0;1970-01-01T00:00:00Z;min;\r\n"
                  "\"#notes\";5;1969-12-31T00:00:00Z;jour;illisible\r\n"
                  "\"'=HYPERLINK(\"\"x\"\")\";1;1970-01-01T00:00:00Z;s;\r\n"
                  "''cité;1;1970-01-01T00:00:00Z;s;\r\n"
                  "# non lu;2008\\photo.jpg;fichier illisible : Violation de partage\r\n"
                  "# non lu;\"'=HYPERLINK(\"\"x\"\")\";\"dossier « = » illisible ; coupé\"\r\n"
                  "# dossier illisible;privé;Accès refusé\r\n"
                  "# dossier illisible;\"a;b\";\"deux\r\nlignes\"\r\n"
                  "# fin : 5 fichiers\r\n");
    EXPECT_TRUE(InventoryFileBytes(Inventory{}).ends_with("\r\n# fin : 0 fichier\r\n"));
}

// Every name a file system may hold comes back exactly, whatever a spreadsheet makes of its bytes.
TEST(ParseInventory, ReadsBackHostileNames) {
    const std::string longPath = std::string(40, 'd') + "\\" + std::string(120, 'e') + "\\" + std::string(150, 'f');
    Inventory inventory;
    inventory.comments = {"Varnolet — inventaire de « D:\\Données » le 2026-12-16T06:10:08Z (options : --md5)",
                          "", " deux espaces", "#dièse", "dossier illisible;x;y", "non lu;x;y", "fin : 3 fichiers"};
    for (const std::string& path :
         {std::string("simple.txt"), std::string("a;b;c.txt"), std::string("dit \"oui\".doc"), std::string("\""),
          std::string("\"\""), std::string("ligne\rretour"), std::string("ligne\nsuite"), std::string("ligne\r\nfin"),
          std::string("\r\n"), std::string("\n\r"), std::string(" devant.txt"), std::string("derrière.txt "),
          std::string("  "), std::string("日本\\語.txt"), std::string("emoji 😀\\🎉.png"), std::string("Ωmega€.txt"),
          longPath, std::string("#commentaire"), std::string("# dièse"), std::string("#"), std::string(""),
          std::string("a#b"), std::string("dossier\\#caché"), std::string("\"#\";x;\r\n#"),
          // What a spreadsheet would take for formulas, and names that start with the mark itself.
          std::string("=HYPERLINK(\"http://x\";\"y\")"), std::string("+33 1 23.txt"), std::string("-rapport.txt"),
          std::string("@SUM(A1)"), std::string("\ttab"), std::string("\rretour"), std::string("'cité'"),
          std::string("''"), std::string("'"), std::string("a=b"), std::string("# dossier illisible;x;y"),
          std::string("# fin : 3 fichiers"),
          // Names that UTF-8 cannot hold exactly, escaped (text/name_escape.h).
          std::string("r<E9>sum<E9>.doc"), std::string("<3C>E9>.txt"), std::string("a<D800>b\\<DC00>"),
          std::string("<#A7E359>\xEF\xBF\xBDt\xEF\xBF\xBD.txt"), std::string("=<E9>")}) {
        inventory.entries.push_back(Entry(path));
    }
    inventory.entries.push_back(Entry("vide.txt", 0, "", DatePrecision::Minute, 0));
    inventory.entries.push_back(Entry("illisible.txt", 12, "illisible", DatePrecision::Day, -11644473600));
    inventory.entries.push_back(Entry("gros.iso", INT64_MAX, Md5, DatePrecision::Second, 253402300799));
    inventory.unreadFolders = {{"dit \"non\";x", "Accès refusé"}, {"=1+1", ""}, {"", "coupé"}, {"a\nb\r", "c\r\nd"}};
    // The marks of records carried over name them as the records do.
    for (const std::string& path : {std::string("a;b;c.txt"), std::string("ligne\r\nfin"), std::string("#commentaire"),
                                    std::string(""), std::string("=HYPERLINK(\"http://x\";\"y\")"), std::string("'cité'"),
                                    std::string("# non lu;x;y"), longPath})
        inventory.carried.push_back({path, "dossier « " + path + " » illisible : \"Accès\" refusé"});
    inventory.carried.push_back({"gros.iso", ""});

    const std::string bytes = InventoryFileBytes(inventory);
    EXPECT_EQ(ParseInventory(bytes, "nuit.csv"), inventory);
    ExpectSameInPieces(bytes, inventory, 40);
    EXPECT_TRUE(LooksLikeInventory(bytes));
    // Outside quotes, only the comments start a line with "#".
    EXPECT_EQ(bytes.find("\n#commentaire"), std::string::npos);
    EXPECT_NE(bytes.find("\r\n\"#commentaire\";"), std::string::npos);
    // No cell of a path starts a formula.
    for (const char* start : {"\n=", "\n+", "\n-", "\n@", "\n\"=", "\n\"+", "\n\"-", "\n\"@", "\n\"\t", "\n\"\r",
                              "illisible;=", "illisible;\"="})
        EXPECT_EQ(bytes.find(start), std::string::npos) << start;
}

// A copy cut short (an interrupted transfer, a full disk) ends at a line end as often as not: the
// closing line tells it from a whole inventory.
TEST(ParseInventory, RefusesAnInventoryCutShort) {
    Inventory inventory;
    inventory.comments = {"Varnolet"};
    inventory.entries = {Entry("a.txt"), Entry("b.txt"), Entry("c.txt")};
    inventory.unreadFolders = {{"d", "Accès refusé"}};
    const std::string bytes = InventoryFileBytes(inventory);
    const std::string cut = "L'inventaire « nuit.csv » est tronqué : ";
    // Cut anywhere after the header and before the last line's unit: at a line end, or within a record
    // or a folder not read.
    for (std::size_t end = bytes.find(Header) + Header.size(); end < bytes.rfind(" fichiers"); ++end) {
        const std::string prefix = bytes.substr(0, end);
        EXPECT_TRUE(MessageOf(prefix).starts_with(cut)) << prefix;
    }
    EXPECT_EQ(MessageOf(bytes.substr(0, bytes.size() - 2)), "(read)");   // the last line end alone is no loss
    EXPECT_EQ(MessageOf(bytes + "\r\n\r\n"), "(read)");
    struct Case {
        std::string bytes;
        std::string message;
    } cases[] = {
        {Header + "a;1;2026-12-16T06:10:08Z;s;\r\n", cut + "sa dernière ligne « # fin : 1 fichier » manque."},
        {Header + "a;1;2026-12-16T06:10:08Z;s;\r\n# fin : 2 fichiers\r\n",
         cut + "sa ligne de fin annonce 2 fichier(s), il en contient 1."},
        {Header + "# fin : 0 fichier\r\na;1;2026-12-16T06:10:08Z;s;\r\n", cut + "sa dernière ligne « # fin : 1 fichier » manque."},
        {Header + "# fin : 0 fichier\r\n# après\r\n", cut + "sa dernière ligne « # fin : 0 fichier » manque."},
        {Header + "# fin : deux fichiers\r\n", "Inventaire « nuit.csv » invalide, ligne 2 : ligne de fin incorrecte."},
        {Header + "# fin : 2\r\n", "Inventaire « nuit.csv » invalide, ligne 2 : ligne de fin incorrecte."},
        {Header + "# dossier illisible;x\r\n# fin : 0 fichier\r\n",
         "Inventaire « nuit.csv » invalide, ligne 2 : dossier illisible sans raison."},
        {Header + "a;1;2026-12-16T06:10:08Z;s;\r\nb;2;2026-12-16T06:10:08Z;s;0cc175b9",
         cut + "sa ligne 3 s'arrête au milieu d'un enregistrement."},
        {Header + "a;1;2026-12-16T06:10:08Z;s;\r\n# fin : 1 fich", cut + "sa ligne de fin est coupée."},
        {Header + "# non lu;x\r\n# fin : 0 fichier\r\n", "Inventaire « nuit.csv » invalide, ligne 2 : non lu sans raison."},
        {Header + "# non lu;x;y;z\r\n# fin : 0 fichier\r\n",
         "Inventaire « nuit.csv » invalide, ligne 2 : non lu : champ de trop."},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageOf(c.bytes), c.message) << c.bytes;
}

TEST(ParseInventory, ReadsWhatOtherProgramsMayWrite) {
    const std::string bytes =
        "# sans marque d'ordre\n"
        "\n"
        "chemin;taille;modification_utc;precision;md5\n"
        "\"a.txt\";\"12\";\"2026-12-16T06:10:08Z\";\"s\";\"0CC175B9C0F1B6A831C399E269772661\"\r"
        "#au milieu\r\n"
        "\r\n"
        "b\"c.txt;0;1970-01-01T00:00:00Z;min;\r\n"
        "# à la fin\n"
        "# fin : 2 fichiers";
    Inventory expected;
    expected.comments = {"sans marque d'ordre", "au milieu", "à la fin"};
    expected.entries = {Entry("a.txt", 12, Md5), Entry("b\"c.txt", 0, "", DatePrecision::Minute, 0)};
    EXPECT_EQ(ParseInventory(bytes, "x.csv"), expected);
    ExpectSameInPieces(bytes, expected, 20);
    EXPECT_EQ(ParseInventory(std::string(Bom) + Header + "# fin : 0 fichier\r\n", "x.csv"), Inventory{});
}

TEST(ParseInventory, NamesTheFileAndTheLineOfEachFault) {
    const std::string missing =
        "Le fichier « nuit.csv » n'est pas un inventaire : la ligne d'en-tête « "
        "chemin;taille;modification_utc;precision;md5 » manque.";
    const std::string at = "Inventaire « nuit.csv » invalide, ligne ";
    const std::string head = std::string(Bom) + "# Varnolet\r\n" + Header;   // the records start at line 3
    struct Case {
        std::string bytes;
        std::string message;
    } cases[] = {
        {"", missing},
        {Bom, missing},
        {"# rien\r\n\r\n", missing},
        {"chemin;taille;modification_utc;precision\r\n", missing},
        {"chemin;taille;modification_utc;precision;md5 \r\n", missing},
        {"a.txt;1;2026-12-16T06:10:08Z;s;\r\n" + Header, missing},
        {"\xEF\xBB" "chemin;taille;modification_utc;precision;md5\r\n", missing},
        {head + "a.txt;12a;2026-12-16T06:10:08Z;s;\r\n", at + "3 : taille « 12a » incorrecte."},
        {head + "a.txt;-1;2026-12-16T06:10:08Z;s;\r\n", at + "3 : taille « -1 » incorrecte."},
        {head + "a.txt;+1;2026-12-16T06:10:08Z;s;\r\n", at + "3 : taille « +1 » incorrecte."},
        {head + "a.txt; 1;2026-12-16T06:10:08Z;s;\r\n", at + "3 : taille «  1 » incorrecte."},
        {head + "a.txt;;2026-12-16T06:10:08Z;s;\r\n", at + "3 : taille «  » incorrecte."},
        {head + "a.txt;9223372036854775808;2026-12-16T06:10:08Z;s;\r\n",
         at + "3 : taille « 9223372036854775808 » incorrecte."},
        {head + "a.txt;1;2026-02-30T06:10:08Z;s;\r\n", at + "3 : date « 2026-02-30T06:10:08Z » incorrecte."},
        {head + "a.txt;1;16/12/2026 06:10;s;\r\n", at + "3 : date « 16/12/2026 06:10 » incorrecte."},
        {head + "a.txt;1;2026-12-16T06:10:08Z;sec;\r\n", at + "3 : précision « sec » inconnue."},
        {head + "a.txt;1;2026-12-16T06:10:08Z;;\r\n", at + "3 : précision «  » inconnue."},
        {head + "a.txt;1;2026-12-16T06:10:08Z;s;0cc175b9\r\n", at + "3 : empreinte MD5 « 0cc175b9 » incorrecte."},
        {head + "a.txt;1;2026-12-16T06:10:08Z;s;0cc175b9c0f1b6a831c399e26977266g\r\n",
         at + "3 : empreinte MD5 « 0cc175b9c0f1b6a831c399e26977266g » incorrecte."},
        {head + "a.txt;1;2026-12-16T06:10:08Z;s;Illisible\r\n", at + "3 : empreinte MD5 « Illisible » incorrecte."},
        {head + "a.txt;1;2026-12-16T06:10:08Z;s\r\n", at + "3 : nombre de champs incorrect (4 au lieu de 5)."},
        {head + "a.txt;1;2026-12-16T06:10:08Z;s;;\r\n", at + "3 : nombre de champs incorrect (6 au lieu de 5)."},
        {head + "a;b.txt;1;2026-12-16T06:10:08Z;s;\r\n", at + "3 : nombre de champs incorrect (6 au lieu de 5)."},
        {head + "seul\r\n", at + "3 : nombre de champs incorrect (1 au lieu de 5)."},
        {head + "\"a.txt;1;2026-12-16T06:10:08Z;s;\r\nb.txt;1;2026-12-16T06:10:08Z;s;\r\n",
         at + "3 : un guillemet ouvert n'est pas refermé."},
        {head + "\"a\"b.txt;1;2026-12-16T06:10:08Z;s;\r\n", at + "3 : du texte suit le guillemet qui ferme un champ."},
        {head + "a\xE9.txt;1;2026-12-16T06:10:08Z;s;\r\n", at + "3 : le texte n'est pas en UTF-8."},
        {head + "# r\xE9sum\xE9\r\n", at + "3 : le texte n'est pas en UTF-8."},
        {head + "a.txt;1\xC3;2026-12-16T06:10:08Z;s;\r\n", at + "3 : le texte n'est pas en UTF-8."},
        // Line numbers count physical lines: empty lines, comments, line ends inside quotes (CR LF,
        // CR and LF each one line).
        {head + "\r\n# note\r\n\"a\r\nb\rc\nd\";1;2026-12-16T06:10:08Z;s;\r\nb.txt;x;2026-12-16T06:10:08Z;s;\r\n",
         at + "9 : taille « x » incorrecte."},
        {head + "\"a\r\nb\";1;2026-12-16T06:10:08Z;s;\r\n\"a\r\n\"\"\r\n\";z;2026-12-16T06:10:08Z;s;\r\n",
         at + "5 : taille « z » incorrecte."},
        {"a\nb\rc\r\n" + std::string(InventoryColumns) + "\nx;1;2026-12-16T06:10:08Z;min;;\n", missing},
        {"#a\nb\r\n", missing},
        {"# r\xE9sum\xE9\r\nrien\r\n", missing},
        {"# r\xE9sum\xE9\r\n" + Header, at + "1 : le texte n'est pas en UTF-8."},
        {"#a\n" + std::string(InventoryColumns) + "\r#b\n\nx;1;2026-12-16T06:10:08Z;min\n",
         at + "5 : nombre de champs incorrect (4 au lieu de 5)."},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageOf(c.bytes), c.message) << c.bytes;
    EXPECT_EQ(MessageOf("", "C:\\Mes inventaires\\x.csv"),
              "Le fichier « C:\\Mes inventaires\\x.csv » n'est pas un inventaire : la ligne d'en-tête « "
              "chemin;taille;modification_utc;precision;md5 » manque.");
}

// A quote opens quotes only at a field's start, as ReadField reads it; elsewhere it is a character
// of the field, as other programs may write it. Within quotes "" is a quote, and a lone quote
// closes them: only ";" or a line end may follow it. Cut anywhere, the bytes read as the whole:
// the same entries or the same fault, and each record is handed over once it is whole (none waits
// for a quote that closes nothing).
TEST(InventoryFileReader, ReadsStrayQuotesAsTheWholeFileWhereverItIsCut) {
    const std::string at = "Inventaire « nuit.csv » invalide, ligne ";
    const std::string d = ";2026-12-16T06:10:08Z;s;";   // between a record's size and its digest
    const std::string textAfterQuote = "du texte suit le guillemet qui ferme un champ.";
    struct Case {
        std::string records;   // after the header line: the records start at line 2
        std::string expected;  // as PathsOrFault gives it
    } cases[] = {
        // Read: a quote within a path, at its end, in a reason; quotes in a comment are text.
        {"a\"b.txt;1" + d + "\r\nc.txt;2" + d + "\r\n# fin : 2 fichiers\r\n", "[a\"b.txt][c.txt]"},
        {"a.txt\";1" + d + "\r\n\"c;d\";2" + d + "\"illisible\"\r\n# fin : 2 fichiers\r\n", "[a.txt\"][c;d]"},
        {"a\"b\"\"c;1" + d + "\r\n# dit \"oui\r\n\"d\r\ne\";2" + d + "\r\n# fin : 2 fichiers\r\n",
         "[a\"b\"\"c][d\r\ne]"},
        {"# dossier illisible;a\"b;\"Accès\r\nrefusé\"\r\n# fin : 0 fichier\r\n", "(a\"b: Accès\r\nrefusé)"},
        {"# dossier illisible;x;Accès \"refusé\r\n# fin : 0 fichier\r\n", "(x: Accès \"refusé)"},
        // The faults of the fields that hold them, lines counted as usual after them.
        {"a\"b.txt;1" + d + "\r\n\"c\r\nd\";2" + d + "\r\ne;x" + d + "\r\n", at + "5 : taille « x » incorrecte."},
        {"a\"b.txt;1" + d + ";\"x\r\ny\"\r\n# fin : 1 fichier\r\n",
         at + "2 : nombre de champs incorrect (6 au lieu de 5)."},
        {"a.txt;1\"2" + d + "\r\n# fin : 1 fichier\r\n", at + "2 : taille « 1\"2 » incorrecte."},
        {"a.txt;1" + d + "0cc1\"75\r\n\"b\r\nc\";1" + d + "\r\n", at + "2 : empreinte MD5 « 0cc1\"75 » incorrecte."},
        // A quote at a record's start opens quotes, wherever the next quote stands.
        {"\"a;1" + d + "\r\nb\"c.txt;2" + d + "\r\n# fin : 1 fichier\r\n", at + "2 : " + textAfterQuote},
        {"\"a\"\";1" + d + "\r\n# fin : 1 fichier\r\n", at + "2 : un guillemet ouvert n'est pas refermé."},
        // Text after a closing quote.
        {"\"a\"b;1" + d + "\r\n# fin : 1 fichier\r\n", at + "2 : " + textAfterQuote},
        {"\"a\"b\"c;1" + d + "\r\nd.txt;2" + d + "\r\n# fin : 2 fichiers\r\n", at + "2 : " + textAfterQuote},
        {"\"a\" ;1" + d + "\r\n", at + "2 : " + textAfterQuote},
        {"a.txt;1" + d + "\"illisible\"x\r\nb.txt;1" + d + "\r\n", at + "2 : " + textAfterQuote},
        {"# dossier illisible;\"a\"b;c\r\n# fin : 0 fichier\r\n", at + "2 : " + textAfterQuote},
    };
    for (const auto& c : cases) {
        const std::string bytes = std::string(Bom) + Header + c.records;
        const auto records = static_cast<std::size_t>(std::count(c.expected.begin(), c.expected.end(), '['));
        // The last size is one piece: the whole file, as ParseInventory reads it.
        for (std::size_t pieceBytes = 1; pieceBytes <= bytes.size(); ++pieceBytes) {
            std::size_t entriesBeforeFinish = 0;
            EXPECT_EQ(PathsOrFault(bytes, pieceBytes, entriesBeforeFinish), c.expected)
                << c.records << " in pieces of " << pieceBytes;
            if (!c.expected.starts_with(at)) {
                EXPECT_EQ(entriesBeforeFinish, records) << c.records << " in pieces of " << pieceBytes;
            }
        }
    }
}

TEST(LooksLikeInventory, FindsTheHeaderAfterTheComments) {
    struct Case {
        std::string bytes;
        bool inventory;
    } cases[] = {
        {std::string(Bom) + Header, true},
        {Header, true},
        {std::string(InventoryColumns), true},
        {"# a\r\n#b\n\r\n" + Header + "x;y\r\n", true},
        {"", false},
        {"# seulement\r\n", false},
        {"Photos - 4 août 2007 18h 2mn 10s\r\nphoto.jpg / 4 août 2007 18h 2mn 10s\r\n", false},
        {" " + Header, false},
        {"\"chemin\";taille;modification_utc;precision;md5\r\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LooksLikeInventory(c.bytes), c.inventory) << c.bytes;
}

// Entries read back whole across the ends of the blocks their texts are kept in, a path longer
// than a block included; copies and moves keep every text, and views stay valid through both.
TEST(InventoryEntries, KeepEveryTextAcrossBlocksAndCopies) {
    const auto pathOf = [](std::size_t i) { return "dossier-" + std::to_string(i % 97) + "\\fichier-" + std::to_string(i); };
    const auto md5Of = [](std::size_t i) {
        return i % 3 == 0 ? std::string() : i % 3 == 1 ? std::string("illisible") : std::string(32, "0123456789abcdef"[i % 16]);
    };
    const auto factsOf = [](std::size_t i) {
        return FileFacts{std::int64_t(i) * 1000, -11644473600 + std::int64_t(i), static_cast<DatePrecision>(i % 3)};
    };
    const std::size_t count = 40000;   // about 2 MiB of texts
    const std::string longPath(3 << 20, 'x');
    const InventoryEntryView longEntry{longPath, {INT64_MAX, 253402300799, DatePrecision::Day}, "illisible"};
    InventoryEntries entries;
    for (std::size_t i = 0; i < count; ++i) {
        entries.push_back(InventoryEntry{pathOf(i), factsOf(i), md5Of(i)});
        if (i == count / 2) entries.push_back(longEntry);
    }
    const InventoryEntryView first = entries[0];

    InventoryEntries copy = entries;
    const InventoryEntryView lastOfCopy = copy[count];
    copy.push_back(InventoryEntry{"ajout", {}, ""});   // added after the copied texts: none of them moves
    EXPECT_EQ(lastOfCopy.path, pathOf(count - 1));
    EXPECT_NE(copy, entries);

    const InventoryEntries moved = std::move(entries);
    EXPECT_EQ(first.path, pathOf(0));   // the texts stayed where they were
    ASSERT_EQ(moved.size(), count + 1);
    ASSERT_EQ(copy.size(), count + 2);
    std::size_t k = 0;
    for (const InventoryEntryView entry : moved) {
        const std::size_t i = k <= count / 2 ? k : k - 1;
        const std::string path = pathOf(i), md5 = md5Of(i);
        const InventoryEntryView expected = k == count / 2 + 1 ? longEntry : InventoryEntryView{path, factsOf(i), md5};
        ASSERT_EQ(entry, expected) << k;
        ASSERT_EQ(copy[k], expected) << k;
        ++k;
    }
    EXPECT_EQ(k, moved.size());
    EXPECT_EQ(copy[count + 1], (InventoryEntryView{"ajout", {}, ""}));
    copy = moved;
    EXPECT_EQ(copy, moved);

    // Equal entry by entry: where a path ends and its digest starts counts, and so do the facts.
    const InventoryEntries ab{{"ab", {1, 2, DatePrecision::Second}, ""}};
    EXPECT_EQ(ab, (InventoryEntries{{"ab", {1, 2, DatePrecision::Second}, ""}}));
    EXPECT_NE(ab, (InventoryEntries{{"a", {1, 2, DatePrecision::Second}, "b"}}));
    EXPECT_NE(ab, (InventoryEntries{{"ab", {1, 2, DatePrecision::Minute}, ""}}));
    EXPECT_NE(ab, (InventoryEntries{{"ab", {1, 2, DatePrecision::Second}, ""}, {"ab", {1, 2, DatePrecision::Second}, ""}}));
}
