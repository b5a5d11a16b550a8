#include "ftp/ftp_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>

#include "ftp/ftp_reply.h"
#include "support/fake_file_system.h"
#include "support/latin1_server_names.h"
#include "support/recording_sink.h"
#include "text/name_escape.h"
#include "text/utf8.h"

namespace {

// A server in memory: folders by path of bytes below the login folder, each with its listing
// lines; commands as the bytes sent.
class FakeServer : public FtpSession {
public:
    std::map<std::string, StringList> listings;
    std::vector<std::string> commands;
    std::string current;   // path below the login folder

    void ChangeFolder(const std::string& name) override {
        commands.push_back("CWD " + name);
        const std::string target = name == ".." ? FtpPathParent(current) : FtpChildPath(current, name);
        if (!listings.contains(target)) throw std::runtime_error("550 " + name + ": No such file or directory.");
        current = target;
    }

    std::string cutFolder = "<none>";   // its listing ends without close_notify, as the client says

    StringList FetchListing() override {
        commands.push_back("LIST");
        if (current == cutFolder) throw FtpListingCutError(ListingCutText(nullptr));
        return listings.at(current);
    }

    std::string DecodeName(std::string_view bytes) const override { return DecodeLatin1ServerName(bytes); }

    // MLSD listings by folder: the server offers MLSD when it has any.
    std::map<std::string, StringList> mlsdListings;
    bool OffersMlsd() const override { return !mlsdListings.empty(); }
    StringList FetchMlsdListing() override {
        commands.push_back("MLSD");
        return mlsdListings.at(current);
    }
};

std::string Folder(const std::string& name) { return "drwxr-xr-x   2 ftp  ftp      4096 Mar  7  2006 " + name; }
std::string File(const std::string& name) { return "-rw-r--r--   1 ftp  ftp     12345 Apr 12  2008 " + name; }

struct FtpWalkTest : ::testing::Test {
    RecordingSink sink;
    WalkOptions options;
    CancelToken cancel;
    FakeServer server;
    FtpListParser parser{false};
    int pumps = 0;
    FtpWalk walk{sink, options, cancel, server, parser, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), [this] { ++pumps; }};
};

TEST_F(FtpWalkTest, AFolderBelowTheLoginFolderInTheServersOrder) {
    server.listings = {{"", {Folder("pub")}},
                       {"pub", {Folder("img"), File("readme.txt")}},
                       {"pub\\img", {File("a.png")}}};
    walk.ListFromLoginFolder("pub");
    EXPECT_EQ(server.commands,
              (std::vector<std::string>{"CWD pub", "LIST", "CWD img", "LIST", "CWD ..", "CWD .."}));
    EXPECT_EQ(sink.Paths(), (StringList{"pub\\img\\a.png", "pub\\readme.txt"}));
    EXPECT_EQ(sink.DateTexts(), (StringList{"12 avril 2008 0h 0mn 0s", "12 avril 2008 0h 0mn 0s"}));
    EXPECT_EQ(server.current, "");
    EXPECT_EQ(pumps, 2 * 3);
}

// Cancel is tested before each listing line: the entry being handled is completed (a folder
// entered and listed), nothing after it is looked at, and the walk returns where it is.
TEST_F(FtpWalkTest, CancelStopsBeforeTheNextLine) {
    const std::vector<std::string> down{"LIST", "CWD d", "LIST"}, back{"LIST", "CWD d", "LIST", "CWD .."};
    // Pump calls: 1-2 a, 3 d, 4-5 c, 6-7 e, 8 d done, 9-10 b.
    const struct {
        int cancelAt;
        StringList paths;
        std::vector<std::string> commands;
    } cases[] = {
        {1, {"a"}, {"LIST"}},
        {3, {"a"}, down},
        {4, {"a", "d\\c"}, down},
        {8, {"a", "d\\c", "d\\e"}, back},
        {9, {"a", "d\\c", "d\\e", "b"}, back},
    };
    for (const auto& c : cases) {
        server.listings = {{"", {File("a"), Folder("d"), File("b")}}, {"d", {File("c"), File("e")}}};
        server.current.clear();
        server.commands.clear();
        sink.files.clear();
        cancel.Reset();
        pumps = 0;
        const auto pump = [&, at = c.cancelAt] {
            if (++pumps == at) cancel.Request();
        };
        FtpWalk stopped{sink, options, cancel, server, parser, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), pump};
        stopped.ListFromLoginFolder("");
        EXPECT_EQ(sink.Paths(), c.paths) << "cancel at pump " << c.cancelAt;
        EXPECT_EQ(server.commands, c.commands) << "cancel at pump " << c.cancelAt;
    }
}

// For the same options the local walk and the FTP walk (MLSD: dates to the second, in UTC) give the
// same records below the walked folder: date texts only when asked, digests only from the local walk.
TEST(Walks, TheLocalAndTheFtpWalkGiveTheSameRecords) {
    constexpr std::int64_t TicksFrom1601To1970 = 11'644'473'600LL * TicksPerSecond;
    FakeFileSystem local;
    local.AddFolder("C:\\D", {FakeFileSystem::File("a  b.txt", TicksFrom1601To1970 + 1709220645 * TicksPerSecond, 6),
                               FakeFileSystem::Dir("s")});
    local.AddFolder("C:\\D\\s", {FakeFileSystem::File("vide", TicksFrom1601To1970 + 1577836800 * TicksPerSecond, 0)});
    FakeServer server;
    server.listings = {{"", {}}, {"s", {}}};
    server.mlsdListings = {{"", {"modify=20240229153045;perm=r;size=6;type=file; a  b.txt", "type=dir;modify=20200101000000; s"}},
                           {"s", {"type=file;size=0;modify=20200101000000; vide"}}};
    for (const WalkOptions options : {WalkOptions{true, false}, WalkOptions{false, false}, WalkOptions{true, true},
                                      WalkOptions{false, true}}) {
        SCOPED_TRACE(std::string(options.dateTexts ? "dates" : "no dates") + (options.digests ? ", digests" : ""));
        const CancelToken cancel;
        RecordingSink fromDisk, fromServer;
        LocalWalk(fromDisk, options, cancel, {local, [] {}, FrenchMonthNames(), 0}).ListLocalFolder("C:\\D");
        FtpListParser parser{false};
        FtpWalk ftp(fromServer, options, cancel, server, parser, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), [] {});
        ftp.ListWithMlsdWhenOffered(0);
        ftp.ListFromLoginFolder("");
        ASSERT_EQ(fromDisk.files.size(), 2u);
        ASSERT_EQ(fromServer.files.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const ListedFile &disk = fromDisk.files[i], &ftpFile = fromServer.files[i];
            EXPECT_EQ(PathBelowFolder(disk.path, "C:\\D"), ftpFile.path);
            EXPECT_EQ(disk.facts, ftpFile.facts);
            EXPECT_EQ(disk.dateText, ftpFile.dateText);
            EXPECT_EQ(disk.dateText.empty(), !options.dateTexts);
            EXPECT_EQ(disk.digest, options.digests ? "md5 of " + disk.path : "");
            EXPECT_EQ(ftpFile.digest, "");
        }
    }
}

TEST_F(FtpWalkTest, TheLoginFolderGivesBareNames) {
    server.listings = {{"", {File("racine.txt"), Folder("docs")}}, {"docs", {File("x.doc")}}};
    walk.ListFromLoginFolder("");
    EXPECT_EQ(server.commands, (std::vector<std::string>{"LIST", "CWD docs", "LIST", "CWD .."}));
    EXPECT_EQ(sink.Paths(), (StringList{"racine.txt", "docs\\x.doc"}));
}

TEST_F(FtpWalkTest, ADeeperFolderIsReachedFromTheLoginFolderAndLeftOnce) {
    server.listings = {{"", {}}, {"a", {}}, {"a\\b", {File("f.txt")}}};
    walk.ListFromLoginFolder("a\\b");
    EXPECT_EQ(server.commands, (std::vector<std::string>{"CWD a", "CWD b", "LIST", "CWD .."}));
    EXPECT_EQ(sink.Paths(), (StringList{"a\\b\\f.txt"}));
    EXPECT_EQ(server.current, "a");
}

TEST_F(FtpWalkTest, DotFoldersSummaryAndBlankLinesAreSkipped) {
    server.listings = {{"", {"total 24", Folder("."), Folder(".."), "", File("un"), Folder("vide")}}, {"vide", {}}};
    walk.ListFromLoginFolder("");
    EXPECT_EQ(sink.Paths(), (StringList{"un"}));
    EXPECT_EQ(server.commands, (std::vector<std::string>{"LIST", "CWD vide", "LIST", "CWD .."}));
}

// Names that cannot be names of files: reported with their folder and line, left out, and the walk
// goes on from the right folder; never a CWD with a separator.
TEST_F(FtpWalkTest, HostileEntriesAreLeftOutAndReportedWhileTheWalkGoesOn) {
    server.listings = {{"", {Folder("a/b"), File("..\\..\\Windows\\evil.txt"), File(".."), File("."), File("mauvais"),
                             "nom.txt", File(std::string("avant\0après.txt", 16)), Folder("a\\b"), Folder("sous"),
                             File("dernier.txt")}},
                       {"sous", {Folder(".."), File("x/y"), File("dans-sous.txt")}},
                       {"a", {File("jamais.txt")}}};
    std::vector<std::string> reported;
    walk.SetUnreadableEntryHandler([&](const std::string& folder, const std::string& line, const std::string& why) {
        reported.push_back(folder + "|" + line + "|" + why);
    });
    walk.ListFromLoginFolder("");
    EXPECT_EQ(sink.Paths(), (StringList{"mauvais", "sous\\dans-sous.txt", "dernier.txt"}));
    EXPECT_EQ(server.commands, (std::vector<std::string>{"LIST", "CWD sous", "LIST", "CWD .."}));
    ASSERT_EQ(reported.size(), 8u);
    EXPECT_EQ(reported[0], "|" + Folder("a/b") + "|le nom contient «\u00A0/\u00A0», «\u00A0\\\u00A0», un saut de ligne ou un caractère nul");
    EXPECT_EQ(reported[2], "|" + File("..") + "|un fichier ne peut pas s'appeler «\u00A0..\u00A0»");
    EXPECT_TRUE(reported[4].starts_with("|nom.txt|")) << reported[4];   // the rest of a name cut by a CR
    EXPECT_EQ(reported[5].find("avant\\0après.txt"), 1 + File("").size()) << "the NUL is shown in the line";
    EXPECT_TRUE(reported[7].starts_with("sous|" + File("x/y"))) << reported[7];
}

// A TLS listing cut short fails the walk, whatever the handler of entries; the message names the folder.
TEST_F(FtpWalkTest, AListingCutShortNamesItsFolder) {
    server.listings = {{"", {Folder("pub")}}, {"pub", {Folder("img")}}, {"pub\\img", {}}};
    walk.SetUnreadableEntryHandler([](const std::string&, const std::string&, const std::string&) {});
    for (const auto& [cut, message] : {std::pair<std::string, std::string>{"pub\\img", "La liste du dossier «\u00A0pub\\img\u00A0» a été coupée"},
                                       {"", "La liste du dossier de connexion a été coupée"}}) {
        server.cutFolder = cut;
        server.current.clear();
        try {
            walk.ListFromLoginFolder("");
            ADD_FAILURE() << "the walk went on";
        } catch (const FtpListingCutError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(message)) << e.what();
        }
    }
}

// Without a handler (the window), the first such entry stops the walk with the folder and the line.
TEST_F(FtpWalkTest, WithoutAHandlerAHostileEntryStopsTheWalkNamingTheFolderAndTheLine) {
    server.listings = {{"", {Folder("sous")}}, {"sous", {File("bon.txt"), File("..\\evil.txt")}}};
    try {
        walk.ListFromLoginFolder("");
        FAIL() << "the walk went on";
    } catch (const FtpListLineError& e) {
        EXPECT_EQ(std::string(e.what()), "Entrée illisible dans le dossier «\u00A0sous\u00A0»\u00A0: le nom contient «\u00A0/\u00A0», "
                                         "«\u00A0\\\u00A0», un saut de ligne ou un caractère nul.\r\nLigne\u00A0: «\u00A0" +
                                             File("..\\evil.txt") + "\u00A0»");
    }
    EXPECT_EQ(sink.Paths(), (StringList{"sous\\bon.txt"}));
}

TEST_F(FtpWalkTest, ALineThatDoesNotParseEndsEveryLevelAndKeepsWhatCameBefore) {
    server.listings = {{"", {File("avant.txt"), Folder("d"), File("après.txt")}},
                       {"d", {File("un.txt"), "-rw-r--r--   1 ftp  ftp  12 Foo 12  2008 mauvais"}}};
    try {
        walk.ListFromLoginFolder("");
        FAIL() << "the walk went on";
    } catch (const FtpListLineError& e) {
        EXPECT_NE(std::string(e.what()).find("n'est pas une valeur date et heure correcte"), std::string::npos) << e.what();
    }
    EXPECT_EQ(sink.Paths(), (StringList{"avant.txt", "d\\un.txt"}));
    EXPECT_EQ(sink.DateTexts(), StringList(2, "12 avril 2008 0h 0mn 0s"));
    EXPECT_EQ(server.commands.back(), "LIST");   // no level went back up
}

TEST_F(FtpWalkTest, DosLinesAndTheirDates) {
    FtpListParser dos{true};
    FtpWalk dosWalk{sink, options, cancel, server, dos, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), [] {}};
    server.listings = {{"", {"04-12-08  03:45PM       <DIR>          Backup 2008",
                             "04-12-08  03:45PM                 2048 readme.txt"}},
                       {"Backup 2008", {}}};
    dosWalk.ListFromLoginFolder("");
    EXPECT_EQ(sink.Paths(), (StringList{"readme.txt"}));
    EXPECT_EQ(sink.DateTexts(), (StringList{"12 avril 2008 15h 45mn 0s"}));
}

TEST_F(FtpWalkTest, AServersFilesHaveNoDigest) {
    options.digests = true;   // for local walks only
    server.listings = {{"", {File("a")}}};
    FtpWalk asked{sink, options, cancel, server, parser, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), [] {}};
    asked.ListFromLoginFolder("");
    EXPECT_EQ(sink.Paths(), StringList{"a"});
    EXPECT_EQ(sink.Digests(), StringList{""});
}

// "Été 2008" in Windows-1252 and "Noël" in UTF-8 in one listing, as on servers whose older names
// came from Windows clients.
const std::string Ete1252 = "\xC9t\xE9 2008";
const std::string NoelUtf8 = "No\xC3\xABl";

TEST_F(FtpWalkTest, EachNameIsShownFromItsOwnBytesAndSentBackAsThem) {
    server.listings = {{"", {Folder(Ete1252), Folder(NoelUtf8), File("caf\xE9.txt")}},
                       {Ete1252, {File("r\xE9sum\xE9.txt")}},
                       {NoelUtf8, {File("d\xC3\xA9j\xC3\xA0.txt")}}};
    walk.ListFromLoginFolder("");
    EXPECT_EQ(sink.Paths(), (StringList{"Été 2008\\résumé.txt", "Noël\\déjà.txt", "café.txt"}));
    EXPECT_EQ(server.commands, (std::vector<std::string>{"LIST", "CWD " + Ete1252, "LIST", "CWD ..", "CWD " + NoelUtf8,
                                                         "LIST", "CWD .."}));
}

// A folder named by its text (the chooser's pick, a URL) is reached by the bytes that its parent's
// listing writes for it; names of ASCII characters alone go as they are, without a listing.
TEST_F(FtpWalkTest, AFolderNamedByItsTextIsReachedByTheBytesOfItsParentsListing) {
    server.listings = {{"", {"ceci n'est pas une ligne", File("\xC3\x89t\xC3\xA9 2008"), Folder("pub"), Folder(NoelUtf8),
                             Folder(Ete1252)}},
                       {"pub", {Folder(Ete1252)}},
                       {"pub\\" + Ete1252, {File("a.txt")}},
                       {NoelUtf8, {Folder("img")}},
                       {NoelUtf8 + "\\img", {File("b.txt")}},
                       {Ete1252, {}}};
    const struct {
        std::string folder;
        std::vector<std::string> commands;
        StringList paths;
    } cases[] = {
        {"pub\\Été 2008", {"CWD pub", "LIST", "CWD " + Ete1252, "LIST", "CWD .."}, {"pub\\Été 2008\\a.txt"}},
        {"Noël\\img", {"LIST", "CWD " + NoelUtf8, "CWD img", "LIST", "CWD .."}, {"Noël\\img\\b.txt"}},
        {"Noël", {"LIST", "CWD " + NoelUtf8, "LIST", "CWD img", "LIST", "CWD ..", "CWD .."}, {"Noël\\img\\b.txt"}},
        // A file of the same text in UTF-8 keeps that text: the folder is written, and reached, by
        // its bytes escaped; a line that cannot be read is passed over.
        {"<C9>t<E9> 2008", {"CWD " + Ete1252, "LIST", "CWD .."}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        server.commands.clear();
        server.current.clear();
        sink.files.clear();
        FtpListParser fresh{false};
        FtpWalk caseWalk{sink, options, cancel, server, fresh, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), [] {}};
        caseWalk.ListFromLoginFolder(c.folder);
        EXPECT_EQ(server.commands, c.commands);
        EXPECT_EQ(sink.Paths(), c.paths);
    }
}

// One path, one file: "résumé.doc" in Windows-1252 and in UTF-8 in one folder, and two folders
// alike. The name in UTF-8 keeps its text; the other is written with its bytes escaped, told, and
// reached by its own bytes.
TEST_F(FtpWalkTest, TwinNamesOfTwoEncodingsGetTwoPathsAndEachIsReachedByItsBytes) {
    const std::string ete = "\xC3\x89t\xC3\xA9 2008";
    server.listings = {{"", {File("r\xE9sum\xE9.doc"), Folder(Ete1252), File("r\xC3\xA9sum\xC3\xA9.doc"), Folder(ete),
                             File("caf\xE9.txt"), File("<E9>.txt")}},
                       {Ete1252, {File("a.txt")}},
                       {ete, {File("b.txt")}}};
    StringList escaped;
    walk.SetEscapedNameHandler([&escaped](const std::string& path) { escaped.push_back(path); });
    walk.ListFromLoginFolder("");
    EXPECT_EQ(sink.Paths(), (StringList{"r<E9>sum<E9>.doc", "<C9>t<E9> 2008\\a.txt", "résumé.doc", "Été 2008\\b.txt",
                                        "café.txt", "<3C>E9>.txt"}));
    EXPECT_EQ(escaped, (StringList{"r<E9>sum<E9>.doc", "<C9>t<E9> 2008", "<3C>E9>.txt"}));
    EXPECT_EQ(server.commands,
              (std::vector<std::string>{"LIST", "CWD " + Ete1252, "LIST", "CWD ..", "CWD " + ete, "LIST", "CWD .."}));
}

// The texts of one folder's names, with a reading of other bytes that cannot give 0x81 back (as a
// code page of several bytes per character loses what it cannot read).
TEST(FtpFolderNames, OnlyNamesThatLoseBytesOrMeetAnotherAreEscaped) {
    const FtpNameDecoder decode = [](std::string_view bytes) {
        return bytes.find('\x81') != std::string_view::npos ? EscapedNameOfBytes(bytes) : DecodeLatin1ServerName(bytes);
    };
    FtpListParser parser{false};
    const FtpLineParser parse = [&parser](const std::string& line) { return parser.Parse(line, LocalDateTime{2026, 12, 16}); };
    const StringList lines = {"total 3", File("caf\xE9"), File("caf\xC3\xA9"), File("No\xEBl"), File("a\x81"), File("<E9>"),
                              File("<b>"), File("\xE9<AB>"), "illisible \xE9"};
    const FtpFolderNames names(lines, parse, decode);
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"caf\xC3\xA9", "café"},    // UTF-8: its own text
        {"caf\xE9", "caf<E9>"},      // meets it
        {"No\xEBl", "Noël"},         // meets none
        {"a\x81", "a<81>"},          // lost by the reading
        {"<E9>", "<3C>E9>"},          // would read as an escape
        {"<b>", "<b>"},
        {"\xE9<AB>", "<E9><3C>AB>"},  // its reading would hold an escape
    };
    for (const auto& c : cases) {
        bool escaped = false;
        EXPECT_EQ(names.Text(c.bytes, decode, &escaped), c.text) << c.text;
        EXPECT_EQ(escaped, HoldsNameEscape(c.text)) << c.text;
        if (escaped) {
            EXPECT_EQ(BytesOfEscapedName(c.text), c.bytes) << c.text;
        }
    }
    // A folder whose names are all UTF-8 escapes only names that would read as escapes.
    const FtpFolderNames plain({File("caf\xC3\xA9"), File("<E9>")}, parse, decode);
    EXPECT_EQ(plain.Text("caf\xE9", decode), "café");
    EXPECT_EQ(plain.Text("<E9>", decode), "<3C>E9>");
}

TEST_F(FtpWalkTest, ANameThatNoEntryMatchesGoesAsUtf8AndTheServersRefusalIsTheMessage) {
    server.listings = {{"", {Folder("pub")}}, {"pub", {}}};
    EXPECT_THROW(
        {
            try {
                walk.ListFromLoginFolder("pub\\Été");
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "550 \xC3\x89t\xC3\xA9: No such file or directory.");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(server.commands, (std::vector<std::string>{"CWD pub", "LIST", "CWD \xC3\x89t\xC3\xA9"}));
}

// A tree that goes `depth` levels below the folder walked ("d" in "d" ..., a file at each level);
// one that never ends is a server listing a link to a parent as a folder.
class DeepServer : public FtpSession {
public:
    explicit DeepServer(std::size_t depth) : depth_(depth) {}
    std::size_t changes = 0, listings = 0, ups = 0;

    void ChangeFolder(const std::string& name) override {
        if (name == "..") {
            --level_;
            ++ups;
        } else {
            ++level_;
            ++changes;
        }
    }
    StringList FetchListing() override {
        ++listings;
        if (level_ > depth_) return {File("f.txt")};
        return {File("f.txt"), Folder("d")};
    }
    std::string DecodeName(std::string_view bytes) const override { return std::string(bytes); }

private:
    std::size_t depth_, level_ = 0;
};

TEST(FtpWalkDepth, TheWalkGoesDownToItsBoundAndStopsALoopThereWithAMessageNamingThePath) {
    std::string deepest = "top";
    for (std::size_t i = 0; i < MaxFtpWalkDepth; ++i) deepest += "\\d";

    DeepServer deep(MaxFtpWalkDepth);
    RecordingSink deepFiles;
    const WalkOptions options;
    const CancelToken cancel;
    FtpListParser parser{false};
    FtpWalk(deepFiles, options, cancel, deep, parser, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), [] {})
        .ListFtpFolder("top");
    ASSERT_EQ(deepFiles.files.size(), MaxFtpWalkDepth + 1);
    EXPECT_EQ(deepFiles.files.back().path, deepest + "\\f.txt");
    EXPECT_EQ(deep.ups, MaxFtpWalkDepth + 1);

    DeepServer loop(std::numeric_limits<std::size_t>::max());
    RecordingSink loopFiles;
    try {
        FtpWalk(loopFiles, options, cancel, loop, parser, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), [] {})
            .ListFtpFolder("top");
        FAIL() << "the walk went on";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Listage arrêté au dossier « top\\d\\d\\…\\d\\d\\d » : il est à plus de 1 000 niveaux sous le "
                     "dossier choisi. Le serveur présente sans doute comme un dossier un lien vers l'un de ses dossiers "
                     "parents, ce qui ferait tourner le listage sans fin.");
    }
    // Every level up to the bound was listed, and what it held stays.
    EXPECT_EQ(loop.changes, MaxFtpWalkDepth + 1);
    EXPECT_EQ(loop.listings, MaxFtpWalkDepth + 1);
    EXPECT_EQ(loop.ups, 0u);
    EXPECT_EQ(loopFiles.files.size(), MaxFtpWalkDepth + 1);
    EXPECT_EQ(loopFiles.files.back().path, deepest + "\\f.txt");
}

}  // namespace

TEST_F(FtpWalkTest, AFilterNeverEntersExcludedFoldersAndMatchesBelowTheWalkedFolder) {
    server.listings = {{"", {Folder("pub")}},
                       {"pub", {Folder("img"), Folder("tmp"), File("readme.txt"), File("notes.bak")}},
                       {"pub\\img", {File("a.png"), File("b.PNG.bak"), Folder("Tmp")}},
                       {"pub\\img\\Tmp", {File("t.png")}},
                       {"pub\\tmp", {File("t.txt")}}};
    PathFilter filter;
    filter.Exclude("tmp");
    filter.Exclude("*.bak");
    filter.Exclude("pub/**");   // "pub" is the walked folder: no path below it starts with it
    walk.SetFilter(&filter);
    walk.ListFromLoginFolder("pub");
    EXPECT_EQ(server.commands, (std::vector<std::string>{"CWD pub", "LIST", "CWD img", "LIST", "CWD ..", "CWD .."}));
    EXPECT_EQ(sink.Paths(), (StringList{"pub\\img\\a.png", "pub\\readme.txt"}));
    EXPECT_EQ(sink.DateTexts(), StringList(2, "12 avril 2008 0h 0mn 0s"));
}

TEST_F(FtpWalkTest, FromTheLoginFolderPatternsMatchTheDecodedNames) {
    // "\xC9t\xE9" is "Été" in Windows-1252: the pattern matches the name as the server's encoding reads it.
    server.listings = {{"", {Folder("docs"), Folder("\xC9t\xE9"), File("a.txt")}},
                       {"docs", {Folder("old"), File("d.txt")}},
                       {"docs\\old", {File("o.txt")}},
                       {"\xC9t\xE9", {File("e.txt")}}};
    PathFilter filter;
    filter.Exclude("docs/old");
    filter.Exclude("été");
    walk.SetFilter(&filter);
    walk.ListFromLoginFolder("");
    EXPECT_EQ(server.commands, (std::vector<std::string>{"LIST", "CWD docs", "LIST", "CWD .."}));
    EXPECT_EQ(sink.Paths(), (StringList{"docs\\d.txt", "a.txt"}));
}

TEST_F(FtpWalkTest, EachFileGetsItsSizeDateAndPrecisionAndItsDateTextWhenAsked) {
    server.listings = {{"", {File("a.txt"), Folder("d"), "-rw-r--r--   1 ftp  ftp  7 Mar  5 14:07 b.txt"}},
                       {"d", {"-rw-r--r--   1 ftp  ftp  2048 2008-04-12 15:45 readme.txt"}}};
    walk.ListFromLoginFolder("");
    EXPECT_EQ(sink.Paths(), (StringList{"a.txt", "d\\readme.txt", "b.txt"}));
    // A date with a year and no time is known to the day; one with a time to the minute, taken as UTC.
    const std::vector<FileFacts> facts{{12345, 1207958400, DatePrecision::Day},
                                       {2048, 1208015100, DatePrecision::Minute},
                                       {7, 1772719620, DatePrecision::Minute}};
    EXPECT_EQ(sink.Facts(), facts);
    EXPECT_EQ(sink.DateTexts(), (StringList{"12 avril 2008 0h 0mn 0s", "12 avril 2008 15h 45mn 0s", "5 mars 2026 14h 7mn 0s"}));

    RecordingSink plain;   // an inventory's walk: facts without date texts
    server.current.clear();
    FtpListParser fresh{false};
    FtpWalk(plain, WalkOptions{.dateTexts = false}, cancel, server, fresh, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), [] {})
        .ListFromLoginFolder("");
    EXPECT_EQ(plain.Paths(), sink.Paths());
    EXPECT_EQ(plain.Facts(), facts);
    EXPECT_EQ(plain.DateTexts(), StringList(3, ""));
}

TEST_F(FtpWalkTest, MlsdWhereAskedAndOfferedGivesUtcTimesShownAsLocalTimes) {
    server.listings = {{"", {File("liste.txt")}}, {"d", {}}};
    server.mlsdListings = {
        {"", {"type=cdir;modify=20240229153045; /", "type=pdir;modify=20240229153045; /..",
              "modify=20240229153045;perm=r;size=6;type=file;unique=1; a  b.txt", "type=dir;modify=20200101000000; d",
              "type=OS.unix=slink:/x;size=3;modify=19991231235959; lien"}},
        {"d", {"type=file;size=0;modify=20240101000000.5; vide"}}};
    walk.ListWithMlsdWhenOffered(3600 * TicksPerSecond);   // one hour ahead of UTC
    walk.ListFromLoginFolder("");
    EXPECT_EQ(server.commands, (std::vector<std::string>{"MLSD", "CWD d", "MLSD", "CWD .."}));
    EXPECT_EQ(sink.Paths(), (StringList{"a  b.txt", "d\\vide", "lien"}));
    // Shown as local files are: the local time, an odd second lowered to the even one.
    EXPECT_EQ(sink.DateTexts(), (StringList{"29 février 2024 16h 30mn 44s", "1 janvier 2024 1h 0mn 0s",
                                           "1 janvier 2000 0h 59mn 58s"}));
    EXPECT_EQ(sink.Facts(), (std::vector<FileFacts>{{6, 1709220645, DatePrecision::Second},
                                                           {0, 1704067200, DatePrecision::Second},
                                                           {3, 946684799, DatePrecision::Second}}));
}

TEST_F(FtpWalkTest, ListIsUsedWhereMlsdIsNotAskedOrNotOffered) {
    server.listings = {{"", {File("liste.txt")}}};
    server.mlsdListings = {{"", {"type=file;size=1;modify=20240101000000; machine.txt"}}};
    walk.ListFromLoginFolder("");   // not asked
    EXPECT_EQ(sink.Paths(), (StringList{"liste.txt"}));

    server.mlsdListings.clear();   // asked, not offered
    sink.files.clear();
    FtpListParser fresh{false};
    FtpWalk asking{sink, options, cancel, server, fresh, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), [] {}};
    asking.ListWithMlsdWhenOffered(0);
    asking.ListFromLoginFolder("");
    EXPECT_EQ(sink.Paths(), (StringList{"liste.txt"}));
    EXPECT_EQ(server.commands, (std::vector<std::string>{"LIST", "LIST"}));
}

TEST_F(FtpWalkTest, AnMlsdLineThatCannotBeReadEndsTheWalkWithItsMessage) {
    server.listings = {{"", {}}};
    server.mlsdListings = {{"", {"type=file;size=1;modify=20240101000000; bon.txt", "type=file;size=1; sans date"}}};
    walk.ListWithMlsdWhenOffered(0);
    try {
        walk.ListFromLoginFolder("");
        FAIL() << "the walk went on";
    } catch (const FtpListLineError& e) {
        EXPECT_STREQ(e.what(), "Entrée illisible dans le dossier de connexion\u00A0: Ligne MLSD incorrecte : « type=file;size=1; sans date » "
                               "(date de modification absente ou incorrecte).\r\nLigne\u00A0: «\u00A0type=file;size=1; sans date\u00A0»");
    }
    EXPECT_EQ(sink.Paths(), (StringList{"bon.txt"}));
}
