// The batch front end's commands, run with an output, files, a clock and a password of the test's
// own: what they write, what they say and the exit code, without starting the program.
#include "ui/batch_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "inventory/audit.h"
#include "inventory/inventory_file.h"
#include "support/fake_file_system.h"
#include "text/utf8.h"

namespace {

using F = FakeFileSystem;
// The first term is the Unix epoch counted in 100 ns ticks from 1601, the second is 1 January 2010
// 0h UTC in Unix seconds. The inventory test therefore expects 1262304000 back for a file that
// carries this time.
constexpr std::int64_t Jan1st2010 = 116444736000000000 + 1262304000LL * TicksPerSecond;
constexpr std::string_view Bom = "\xEF\xBB\xBF";

// A code page of the test: Latin-1, one byte per code point below 256.
struct Latin1 : TextCodePage {
    // The bytes are gathered apart and moved into the text only once every character has fitted,
    // so a false return leaves the caller's UTF-8 as it was. The loop has no step of its own
    // because DecodeUtf8At moves the position on.
    bool ToAnsiInPlace(std::string& text) const override {
        std::string bytes;
        for (std::size_t at = 0; at < text.size();) {
            const char32_t c = DecodeUtf8At(text, at);
            // One character beyond the code page refuses the whole text: é (U+00E9) becomes the
            // single byte E9, but a Greek letter such as U+0395 ends the conversion.
            if (c > 0xFF) return false;
            bytes += static_cast<char>(c);
        }
        text = std::move(bytes);
        return true;
    }
    std::string AnsiToUtf8(std::string_view bytes) const override {
        std::string text;
        // Without the cast, a platform whose char is signed would widen the byte E9 to 0xFFFFFFE9
        // instead of 0xE9.
        for (const char c : bytes) AppendUtf8(text, static_cast<unsigned char>(c));
        return text;
    }
    // Expects well-formed UTF-8 with the position on the first byte of a character, and leaves it
    // on the first byte of the next one.
    static char32_t DecodeUtf8At(const std::string& text, std::size_t& at) {
        const unsigned char first = static_cast<unsigned char>(text[at]);
        const std::size_t length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: 1F for two bytes, 0F for three, 07 for
        // four. For é, C3 gives 3, then A9 adds its low six bits: (3 << 6) | 0x29 = 0xE9.
        char32_t c = length == 1 ? first : first & (0x3F >> (length - 1));
        for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        at += length;
        return c;
    }
    // Two bytes are enough because the only caller passes values up to 0xFF, which becomes C3 BF.
    static void AppendUtf8(std::string& text, char32_t c) {
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
};

// What the runs wrote: each result by its file ("" for standard output), once committed.
struct TestOutput : BatchOutput {
    // Bytes stay in the result until Commit copies them to the output under the result's name. A
    // run that gives up before committing thus leaves no entry in the map, which is how the tests
    // recognise that nothing was written. The output must outlive its results, since they hold a
    // reference to it.
    struct Result : BatchResult {
        Result(TestOutput& output, std::string name) : output(output), name(std::move(name)) {}
        void Write(std::string_view bytes) override { written += bytes; }
        void Rewrite(std::string_view head, const std::function<std::string(std::string_view)>& convert) override {
            ++output.rewrites;
            // The new text is built in full from the old one before it is assigned, so the view
            // handed to the conversion stays valid while it runs.
            written = std::string(head) + convert(written);
        }
        // A second commit under the same name replaces the first, so a test can run several
        // commands to standard output and read just the latest.
        void Commit() override { output.results[name] = written; }
        TestOutput& output;
        std::string name;
        std::string written;
    };
    std::unique_ptr<BatchResult> OpenResult(const std::optional<std::string>& file) override {
        return std::make_unique<Result>(*this, file.value_or(""));
    }
    void Message(const std::string& text) override { messages += text + "\n"; }
    void Help(const std::string& text) override { help += text; }

    std::map<std::string, std::string> results;
    std::string messages, help;
    int rewrites = 0;
};

// Folders and file contents are kept apart: folders in the fake file system under absolute paths,
// contents under the very name that a command gives. A test that names a folder relatively must
// add it below C:\Ici, as with « dossier ».
struct TestFiles : BatchFiles {
    bool ToAnsiInPlace(std::string& text) const override { return latin1.ToAnsiInPlace(text); }
    std::string AnsiToUtf8(std::string_view bytes) const override { return latin1.AnsiToUtf8(bytes); }
    std::string AbsolutePath(const std::string& path) const override { return path.starts_with("C:") ? path : "C:\\Ici\\" + path; }
    // The path is looked up as given, so a relative one has to go through AbsolutePath first, as
    // Exists does for its folder half.
    bool IsFolder(const std::string& path) const override { return walked.folders.count(path) > 0; }
    bool Exists(const std::string& path) const override { return contents.count(path) > 0 || IsFolder(AbsolutePath(path)); }
    // A missing file gives no value while an empty one gives an empty string, which lets a caller
    // tell the two apart. A file shorter than the limit is returned whole.
    std::optional<std::string> ReadStart(const std::string& path, std::size_t maxBytes) const override {
        const auto found = contents.find(path);
        if (found == contents.end()) return std::nullopt;
        return found->second.substr(0, maxBytes);
    }
    // Pieces of a few bytes, so that lines and records are cut anywhere.
    bool ReadInPieces(const std::string& path, const std::function<void(std::string_view)>& onPiece) const override {
        const auto found = contents.find(path);
        if (found == contents.end()) return false;
        const std::string_view bytes = found->second;
        // An empty file calls onPiece not once and still returns true; only a missing file returns
        // false. With pieces of 3 bytes, a report starting "Photos - " arrives as "Pho", "tos", "
        // - ".
        for (std::size_t at = 0; at < bytes.size(); at += pieceBytes) onPiece(bytes.substr(at, pieceBytes));
        // This comes after the last piece because the hook may replace the contents that the view
        // points into.
        if (afterRead) afterRead(path);
        return true;
    }
    // Comparing absolute forms makes « lundi.rap » and « C:\Ici\lundi.rap » the same file.
    bool SameFile(const std::string& a, const std::string& b) const override { return AbsolutePath(a) == AbsolutePath(b); }
    bool SameFolderPath(const std::string& a, const std::string& b) const override { return a == b; }

    Latin1 latin1;
    FakeFileSystem walked;
    std::map<std::string, std::string> contents;
    std::size_t pieceBytes = 3;
    std::function<void(const std::string& path)> afterRead;   // a file changed behind the reader's back
};

// The two fixed times are one moment: 1797386404 is 2026-12-16T02:00:04Z, and the default offset
// of 0 gives the same local time. Reports show the local form and inventories the UTC one.
// Changing an offset does not move LocalNow.
struct TestClock : BatchClock {
    LocalDateTime LocalNow() const override { return {2026, 12, 16, 2, 0, 4}; }
    std::int64_t UtcNowSeconds() const override { return 1797386404; }
    std::int64_t UtcToLocalTicks() const override { return offsetNow; }
    std::int64_t UtcToLocalTicksAt(const LocalDateTime& moment) const override {
        // A test that sets no function gets the day's offset for every moment; setting one
        // separates the offset of a past moment from that of today.
        return offsetAt ? offsetAt(moment) : offsetNow;
    }
    MonthNames Months() const override { return FrenchMonthNames(); }
    std::string NameKey(const std::string& name) const override { return name; }

    std::int64_t offsetNow = 0;
    std::function<std::int64_t(const LocalDateTime&)> offsetAt;
};

// Counting the requests lets the tests check that local folders ask for no password and that one
// FTP listing asks once.
struct TestPassword : PasswordSource {
    std::string FtpPassword() override {
        ++asked;
        return "secret";
    }
    int asked = 0;
};

// A server's folder: the files it holds, handed on as a walk of it would.
struct TestFtp : FtpFolderWalk {
    // The command, the request and the report are ignored: the same files are given whatever the
    // address, and no unreadable folder is reported.
    void Walk(const BatchCommand&, const WalkRequest&, PasswordSource& password, BatchOutput&, ListedFileSink& sink,
              WalkReport&) override {
        passwordGiven = password.FtpPassword();
        // Each file is copied because the sink takes it by rvalue, and the FTP test walks the same
        // list twice.
        for (const ListedFile& file : files) sink.Add(ListedFile(file));
    }
    std::vector<ListedFile> files;
    std::string passwordGiven;
};

// Each test gets a fresh fixture, but within one test messages, results and the rewrite count pile
// up over successive runs until the output is reset with "output = {}".
struct BatchRun : ::testing::Test {
    TestOutput output;
    TestFiles files;
    TestClock clock;
    TestPassword password;
    TestFtp ftp;

    int Run(const std::vector<std::string>& arguments) {
        // No stop token is given here; the test of a stopped run builds its own environment to add
        // one.
        BatchEnvironment environment{output, files, files.walked, clock, password, ftp};
        return RunBatch(arguments, environment);
    }
    // The key is checked before it is indexed because indexing would create an empty entry and
    // make later checks that no result exists fail. The marker also separates a run that committed
    // nothing from one that committed an empty text.
    std::string Out() { return output.results.count("") ? output.results[""] : "<rien>"; }
};

// The bytes of a text file of these lines as the program writes one: ANSI (here Latin-1) when it
// can, UTF-8 after a byte-order mark otherwise.
std::string TextFile(const StringList& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    // The conversion works on a copy, since the UTF-8 text is still needed when it fails.
    std::string ansi = text;
    if (Latin1().ToAnsiInPlace(ansi)) return ansi;
    return std::string(Bom) + text;
}

}  // namespace

// Read in pieces of any size, a text file gives the lines that reading it whole gives: a CR LF, a
// character of the code page or the byte-order mark cut between two pieces, a NUL ending the text.
TEST(TextFileLineReader, GivesTheLinesOfTheWholeFileFromPiecesOfAnySize) {
    const std::string latin1 = Latin1().AnsiToUtf8("\xE9t\xE9");
    // In the fourth case CR ends "a", CR LF ends an empty line, LF ends "b", then LF and CR each
    // end an empty line. The bytes EF BB alone are an unfinished mark and so count as two
    // characters of the code page. The cases with a NUL give their length because a plain literal
    // would stop at it; text before the NUL still counts as a line even without an ending.
    const struct {
        std::string bytes;
        StringList lines;
    } cases[] = {
        {"", {}},
        {"\r\n", {""}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\r\nb\n\n\r", {"a", "", "b", "", ""}},
        {"\xE9t\xE9\r\n\xE9", {latin1, "\xC3\xA9"}},
        {std::string(Bom) + "\xC3\xA9t\xC3\xA9\r\nx\r", {latin1, "x"}},
        {std::string(Bom), {}},
        {"\xEF\xBB", {Latin1().AnsiToUtf8("\xEF\xBB")}},
        {"\xEF\xBBx\r\n", {Latin1().AnsiToUtf8("\xEF\xBBx")}},
        {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
        {std::string("\0a", 2), {}},
    };
    const Latin1 codePage;
    for (const auto& c : cases) {
        // The sizes go one past the length, so the file is also given in a single piece, and the
        // empty file still gets one round in which only Finish is called.
        for (std::size_t pieceBytes = 1; pieceBytes <= c.bytes.size() + 1; ++pieceBytes) {
            StringList lines;
            TextFileLineReader reader(codePage, [&lines](std::string_view line) { lines.emplace_back(line); });
            for (std::size_t at = 0; at < c.bytes.size(); at += pieceBytes) reader.Add(std::string_view(c.bytes).substr(at, pieceBytes));
            // Until this call the reader cannot know whether a last line without an ending, such
            // as "d", or the bytes EF BB that could begin a mark, will be continued.
            reader.Finish();
            EXPECT_EQ(lines, c.lines) << '"' << c.bytes << "\" in pieces of " << pieceBytes;
        }
    }
}

TEST_F(BatchRun, AListingIsWrittenInTheWalksOrderInTheCodePageOrElseInUtf8) {
    std::vector<DirectoryEntry> many;
    StringList expected;
    // More than one piece of lines before the name that the code page cannot hold.
    for (int i = 0; i < 5000; ++i) {
        many.push_back(F::File("fichier é " + std::to_string(i) + ".txt", Jan1st2010));
        expected.push_back("C:\\Data\\fichier é " + std::to_string(i) + ".txt");
    }
    files.walked.AddFolder("C:\\Data", many);
    ASSERT_EQ(Run({"--liste", "C:\\Data"}), BatchComplete) << output.messages;
    EXPECT_EQ(Out(), TextFile(expected));
    EXPECT_FALSE(Out().starts_with(Bom));
    EXPECT_EQ(output.rewrites, 0);

    // The Greek name forces the lines already written in the code page to be converted to UTF-8.
    // The accented name after it checks that later lines follow the new encoding, though the code
    // page could hold them.
    many.push_back(F::File("Ελλάδα.txt", Jan1st2010));
    many.push_back(F::File("après.txt", Jan1st2010));
    expected.push_back("C:\\Data\\Ελλάδα.txt");
    expected.push_back("C:\\Data\\après.txt");
    files.walked.AddFolder("C:\\Data", many);
    ASSERT_EQ(Run({"--liste", "C:\\Data"}), BatchComplete) << output.messages;
    EXPECT_EQ(Out(), TextFile(expected));
    EXPECT_TRUE(Out().starts_with(Bom));
    // The count has not been reset since the first listing, which made no rewrite, so exactly one
    // belongs to this run.
    EXPECT_EQ(output.rewrites, 1);
}

TEST_F(BatchRun, ListingOptionsReportsAndTheFileOrStandardOutput) {
    files.walked.AddFolder("C:\\Data", {F::File("b.txt", Jan1st2010), F::Dir("sous"), F::File("a.doc", Jan1st2010)});
    // The file is 3 seconds past midnight, yet the listing and the report below expect 2s: their
    // file dates show an even second.
    files.walked.AddFolder("C:\\Data\\sous", {F::File("c.txt", Jan1st2010 + 3 * TicksPerSecond)});

    ASSERT_EQ(Run({"--liste", "C:\\Data", "--chemin", "relatif", "--dates", "--sans-extensions", "--sortie", "l.txt"}), 0);
    EXPECT_EQ(output.results["l.txt"], TextFile({"b / 1 janvier 2010 0h 0mn 0s", "sous\\c / 1 janvier 2010 0h 0mn 2s",
                                                 "a / 1 janvier 2010 0h 0mn 0s"}));
    // Out is not used here because the point is that a run with an output file commits nothing to
    // standard output.
    EXPECT_FALSE(output.results.count(""));

    ASSERT_EQ(Run({"--rapport", "C:\\Data"}), 0);
    EXPECT_EQ(Out(), TextFile({"Data - 16 décembre 2026 2h 0mn 4s", "b.txt / 1 janvier 2010 0h 0mn 0s",
                               "sous\\c.txt / 1 janvier 2010 0h 0mn 2s", "a.doc / 1 janvier 2010 0h 0mn 0s"}));

    // A report of no file at all is its header.
    files.walked.AddFolder("C:\\Vide", {});
    ASSERT_EQ(Run({"--rapport", "C:\\Vide", "--sortie", "vide.rap"}), 0);
    EXPECT_EQ(output.results["vide.rap"], TextFile({"Vide - 16 décembre 2026 2h 0mn 4s"}));
    EXPECT_EQ(output.messages, "");
    EXPECT_EQ(password.asked, 0);
}

TEST_F(BatchRun, WhatAWalkMissesIsToldAndMakesItIncomplete) {
    files.walked.AddFolder("C:\\Data", {F::File("a.txt"), F::Dir("privé")});
    // The parent still lists the folder, so the walk finds its name and then fails to open it. An
    // unreadable subfolder leaves a usable but incomplete result, whereas a missing starting
    // folder, at the end of this test, is a failure with no result.
    files.walked.AddFolder("C:\\Data\\privé", {}).open = LocalFileSystem::OpenResult::Unreadable;
    for (const char* command : {"--liste", "--rapport", "--inventaire"}) {
        SCOPED_TRACE(command);
        output = {};
        EXPECT_EQ(Run({command, "C:\\Data"}), BatchIncomplete);
        EXPECT_NE(output.messages.find("Dossier illisible, non listé : C:\\Data\\privé"), std::string::npos) << output.messages;
        EXPECT_NE(output.messages.find("Liste incomplète : 1 dossier(s) et 0 fichier(s) illisible(s)."), std::string::npos);
        EXPECT_NE(Out(), "<rien>");
    }
    output = {};
    EXPECT_EQ(Run({"--liste", "C:\\Absent"}), BatchFailure);
    EXPECT_EQ(output.messages, "Le dossier « C:\\Absent » est introuvable.\n");
    EXPECT_EQ(Out(), "<rien>");
}

// A run whose stop was requested (Ctrl+C, by the handler's thread) is a failure whatever its
// command and wherever its walk was: nothing committed, the message, exit code 2.
TEST_F(BatchRun, AStoppedRunWritesNothingAndFails) {
    files.walked.AddFolder("C:\\Data", {F::File("a.txt", Jan1st2010, 3)});
    files.contents["lundi.rap"] = "Data - 1 mars 2008 10h 0mn 0s\r\na.txt / 1 mars 2008 10h 0mn 0s\r\n";
    ftp.files = {{"pub\\a.txt", "", "", {3, 0, DatePrecision::Minute}}};
    CancelToken stop;
    // The stop is requested before any run begins. The FTP double hands over its files without
    // looking at the token, so that run has to notice the stop outside the walk.
    stop.Request();
    const std::vector<std::string> commands[] = {
        {"--liste", "C:\\Data"},
        {"--rapport", "C:\\Data", "--sortie", "r.rap"},
        {"--inventaire", "C:\\Data", "--md5", "--sortie", "i.csv"},
        {"--comparer", "lundi.rap", "C:\\Data"},
        {"--inventaire", "ftp://u@h/pub"},
    };
    for (const auto& arguments : commands) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        output = {};
        BatchEnvironment environment{output, files, files.walked, clock, password, ftp, stop};
        EXPECT_EQ(RunBatch(arguments, environment), BatchFailure);
        EXPECT_EQ(output.messages, "Interrompu : rien n'a été écrit.\n");
        // The whole map is checked rather than standard output alone, because two of the commands
        // write to named files.
        EXPECT_TRUE(output.results.empty());
    }
}

// A name written with escapes is named on standard error; the listing is whole all the same.
TEST_F(BatchRun, NamesWrittenWithEscapesAreToldAndTheListingIsComplete) {
    files.walked.AddFolder("C:\\Data", {F::File("a<D800>.txt"), F::File("b.txt"), F::Dir("<DC00>")});
    files.walked.AddFolder("C:\\Data\\<DC00>", {F::File("c.txt")});
    for (const char* command : {"--liste", "--rapport", "--inventaire"}) {
        SCOPED_TRACE(command);
        output = {};
        EXPECT_EQ(Run({command, "C:\\Data"}), BatchComplete);
        // Exact equality also checks that a folder is named once for itself and not again for
        // c.txt inside it, and that b.txt is not mentioned.
        EXPECT_EQ(output.messages,
                  "Nom écrit avec des échappements « <…> » (il ne s'écrit pas exactement en UTF-8, ou se confondrait avec "
                  "un autre nom de son dossier) : C:\\Data\\a<D800>.txt\n"
                  "Nom écrit avec des échappements « <…> » (il ne s'écrit pas exactement en UTF-8, ou se confondrait avec "
                  "un autre nom de son dossier) : C:\\Data\\<DC00>\n");
        EXPECT_NE(Out().find("<DC00>\\c.txt"), std::string::npos) << Out();
    }
}

TEST_F(BatchRun, AnInventoryIsWrittenRecordByRecordAsTheInventoryFileIsWritten) {
    // A leading equals sign and a semicolon are delicate in a semicolon-separated file. The
    // expected bytes come from the function that writes a whole inventory, so writing record by
    // record must quote and order things identically.
    files.walked.AddFolder("C:\\Archives", {F::File("=formule", Jan1st2010, 12), F::Dir("2008"), F::Dir("privé")});
    files.walked.AddFolder("C:\\Archives\\2008", {F::File("photo;1.jpg", Jan1st2010 + 60 * TicksPerSecond, 48213)});
    files.walked.AddFolder("C:\\Archives\\privé", {}).open = LocalFileSystem::OpenResult::Unreadable;
    EXPECT_EQ(Run({"--inventaire", "C:\\Archives", "--md5", "--exclure", "*.tmp"}), BatchIncomplete);
    Inventory expected;
    expected.comments = {"Varnolet — inventaire de « C:\\Archives » le 2026-12-16T02:00:04Z (options : --md5 --exclure *.tmp)"};
    // The second file is 60 seconds later, hence 1262304060. The fake file system answers a hash
    // request with "md5 of" and the full path, which shows that the right file was hashed even
    // though entries are named relative to the root.
    expected.entries = {{"=formule", {12, 1262304000, DatePrecision::Second}, "md5 of C:\\Archives\\=formule"},
                        {"2008\\photo;1.jpg", {48213, 1262304060, DatePrecision::Second}, "md5 of C:\\Archives\\2008\\photo;1.jpg"}};
    expected.unreadFolders = {{"privé", ""}};
    EXPECT_EQ(Out(), InventoryFileBytes(expected));

    // A folder that cannot be read at all gives no inventory.
    output = {};
    files.walked.AddFolder("C:\\Fermé", {}).open = LocalFileSystem::OpenResult::Unreadable;
    EXPECT_EQ(Run({"--inventaire", "C:\\Fermé", "--sortie", "f.csv"}), BatchFailure);
    EXPECT_NE(output.messages.find("Le dossier « C:\\Fermé » ne peut pas être lu."), std::string::npos) << output.messages;
    EXPECT_TRUE(output.results.empty());
}

TEST_F(BatchRun, AnFtpFolderAsksForThePasswordAndAListingOfIt) {
    ftp.files = {{"docs\\a.txt", "1 janvier 2010 0h 0mn 0s", "", {}}, {"b.txt", "2 janvier 2010 0h 0mn 0s", "", {}}};
    EXPECT_EQ(Run({"--liste", "ftp://marie@127.0.0.1/", "--chemin", "relatif"}), BatchComplete) << output.messages;
    EXPECT_EQ(password.asked, 1);
    EXPECT_EQ(ftp.passwordGiven, "secret");
    EXPECT_EQ(Out(), TextFile({"docs\\a.txt", "b.txt"}));
    ASSERT_EQ(Run({"--rapport", "ftp://marie@127.0.0.1/"}), BatchComplete);
    // With the path « / » there is no folder name to head the report, and the host stands in its
    // place.
    EXPECT_EQ(Out(), TextFile({"127.0.0.1 - 16 décembre 2026 2h 0mn 4s", "docs\\a.txt / 1 janvier 2010 0h 0mn 0s",
                               "b.txt / 2 janvier 2010 0h 0mn 0s"}));
}

// Each operand of --comparer is what it says it is; the output never replaces an input.
TEST_F(BatchRun, OperandsOfAComparisonAreClassifiedOnce) {
    files.walked.AddFolder("C:\\Ici\\dossier", {});
    files.contents["lundi.rap"] = "Photos - 1 mars 2008 10h 0mn 0s\r\na.txt / 1 mars 2008 10h 0mn 0s\r\n";
    files.contents["notes.csv"] = "chemin;taille\r\n";
    files.contents["vide.rap"] = "";
    files.contents["marque.rap"] = Bom;
    // The NUL is appended as a string of its own because inside a literal it would end the text
    // there.
    files.contents["nul.rap"] = std::string(Bom) + std::string(1, '\0') + "a.txt / 1 mars 2008 10h 0mn 0s\r\n";
    files.contents["coupé.rap"] = "Photos - 1 mars 2008 10h 0mn 0s\r\na.txt / 1 mars 2008 10h 0mn 0s\r\nb.txt / 1 ma";
    files.contents["date.rap"] = "Photos - 1 mars 2008 10h 0mn 0s\r\nb.txt / 1 mars 2008 10h 0mn 0s\r\na.txt / 1 mars 2008 10h\r\n";
    const std::string NulBytes =
        "Le rapport « nul.rap » est endommagé : il contient des octets nuls (une copie ou une écriture interrompue ?).";
    // An absent second operand is described by its name: « absent » is reported as a missing
    // folder, « absent.csv » as a missing file. Damaged reports are tried in both positions where
    // the same message must come out whichever side they are on.
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"--comparer", "dossier", "lundi.rap"}, "« dossier » est un dossier : le premier terme de --comparer est un rapport ou un inventaire."},
        {{"--comparer", "absent.rap", "lundi.rap"}, "Le fichier « absent.rap » est introuvable."},
        {{"--comparer", "lundi.rap", "absent"}, "Le dossier « absent » est introuvable."},
        {{"--comparer", "lundi.rap", "absent.csv"}, "Le fichier « absent.csv » est introuvable."},
        {{"--comparer", "notes.csv", "lundi.rap"}, "Le fichier « notes.csv » n'est ni un inventaire ni un rapport."},
        {{"--comparer", "vide.rap", "lundi.rap"}, "Le rapport « vide.rap » est invalide : il ne peut pas être lu ou n'a aucune ligne."},
        {{"--comparer", "marque.rap", "dossier"}, "Le rapport « marque.rap » est invalide : il ne peut pas être lu ou n'a aucune ligne."},
        {{"--comparer", "nul.rap", "lundi.rap"}, NulBytes},
        {{"--comparer", "lundi.rap", "nul.rap"}, NulBytes},
        {{"--comparer", "coupé.rap", "dossier"}, "Le rapport « coupé.rap » est endommagé : sa dernière ligne est coupée "
                                                 "(elle n'a pas de fin de ligne, comme les autres en ont)."},
        {{"--comparer", "date.rap", "lundi.rap"}, "Le rapport « date.rap » est invalide, ligne 3 : date « 1 mars 2008 10h » illisible."},
        {{"--comparer", "lundi.rap", "date.rap"}, "Le rapport « date.rap » est invalide, ligne 3 : date « 1 mars 2008 10h » illisible."},
        {{"--comparer", "lundi.rap", "lundi.rap", "--sortie", "lundi.rap"},
         "Le fichier de sortie « lundi.rap » est aussi un des fichiers comparés (« lundi.rap ») : il n'est pas remplacé."},
        {{"--comparer", "lundi.rap", "lundi.rap", "--format", "csv"},
         "L'option --format csv ne s'applique qu'à la comparaison de deux inventaires."},
    };
    for (const auto& [arguments, message] : refused) {
        SCOPED_TRACE(message);
        output = {};
        EXPECT_EQ(Run(arguments), BatchFailure);
        EXPECT_EQ(output.messages, message + "\n");
        EXPECT_TRUE(output.results.empty());
    }
    output = {};
    EXPECT_EQ(Run({"--comparer", "lundi.rap", "lundi.rap"}), BatchComplete);
    EXPECT_EQ(output.messages, "0 fichiers présents seulement dans le rapport 1, 0 seulement dans le rapport 2, 0 modifiés\n");
    // A report against a folder listed now: the file is gone from it.
    EXPECT_EQ(Run({"--comparer", "lundi.rap", "dossier"}), BatchDifferences);
}

TEST_F(BatchRun, UsageErrorsAndHelp) {
    EXPECT_EQ(Run({"--liste"}), BatchFailure);
    EXPECT_EQ(output.messages, "L'option --liste attend une valeur.\n« varnolet-cli --aide » affiche l'aide.\n");
    EXPECT_EQ(Run({"--aide"}), BatchComplete);
    EXPECT_EQ(output.help, BatchUsageText());
    EXPECT_TRUE(output.results.empty());
}

// A report file is read as the window reads one (byte-order mark or code page, CR LF, CR or LF), in
// pieces: the same report whatever its encoding, past a piece's size. A NUL tail (a copy cut short
// and filled with zeros) is no end of text but damage.
TEST_F(BatchRun, ReportFilesAreReadInPiecesAsTheWindowReadsThem) {
    std::string lines = "Photos - 1 mars 2008 10h 0mn 0s\r\n";
    // Line endings cycle through CR, LF and CR LF, and the lines add up to well over a million
    // bytes, so pieces cut characters and line endings in many places.
    for (int i = 0; i < 40000; ++i)
        lines += "été\\photo " + std::to_string(i) + ".jpg / 1 mars 2008 10h 0mn 0s" + (i % 3 == 0 ? "\r" : i % 3 == 1 ? "\n" : "\r\n");
    std::string ansi = lines;
    ASSERT_TRUE(Latin1().ToAnsiInPlace(ansi));
    files.contents["ansi.rap"] = ansi;
    files.contents["utf8.rap"] = std::string(Bom) + lines;
    // Everything before the NUL is the complete report. If the NUL merely ended the text, the
    // comparison would find no difference, so the failure shows that it is treated as damage.
    files.contents["coupé.rap"] = std::string(Bom) + lines + std::string(1, '\0') + "fantôme.txt / 1 mars 2008 10h 0mn 0s\r\n";
    EXPECT_EQ(Run({"--comparer", "ansi.rap", "utf8.rap"}), BatchComplete) << output.messages;
    output = {};
    EXPECT_EQ(Run({"--comparer", "coupé.rap", "ansi.rap"}), BatchFailure);
    EXPECT_EQ(output.messages, "Le rapport « coupé.rap » est endommagé : il contient des octets nuls (une copie ou une "
                               "écriture interrompue ?).\n");
    // The cut falls at the start of the last entry, right after the CR LF of photo 39998. The
    // shorter report thus ends with a complete line and is compared rather than refused as cut.
    files.contents["moins.rap"] = std::string(Bom) + lines.substr(0, lines.rfind("été\\photo 39999"));
    output = {};
    EXPECT_EQ(Run({"--comparer", "utf8.rap", "moins.rap"}), BatchDifferences);
    EXPECT_EQ(output.messages, "1 fichiers présents seulement dans le rapport 1, 0 seulement dans le rapport 2, 0 modifiés\n");
    EXPECT_NE(Out().find("photo 39999.jpg"), std::string::npos);
}

// A report shows its files' dates with the offset of local time in force when it was made; an
// inventory compared with it is shown with that same offset, whatever the offset of the day of the
// comparison: a report and an inventory made the same second agree in summer and in winter.
TEST_F(BatchRun, AReportAndAnInventoryAreComparedWithTheOffsetOfTheReportsMoment) {
    constexpr std::int64_t Hour = 36000000000;
    // April to October is two hours ahead of UTC, the other months one. 10:00:00Z is therefore 12h
    // in the July report and 11h in the January one.
    clock.offsetAt = [](const LocalDateTime& moment) { return moment.month >= 4 && moment.month <= 10 ? 2 * Hour : Hour; };
    Inventory inventory{{"Varnolet — inventaire de « C:\\Photos » le 2026-07-15T10:00:05Z (options : )"},
                        {{"a.txt", {1, 1784109600, DatePrecision::Second}, ""}},   // 2026-07-15T10:00:00Z
                        {}};
    files.contents["été.csv"] = InventoryFileBytes(inventory);
    files.contents["été.rap"] = "Photos - 15 juillet 2026 12h 0mn 5s\r\na.txt / 15 juillet 2026 12h 0mn 0s\r\n";
    inventory.comments = {"Varnolet — inventaire de « C:\\Photos » le 2026-01-15T10:00:05Z (options : )"};
    inventory.entries = {{"a.txt", {1, 1768471200, DatePrecision::Second}, ""}};   // 2026-01-15T10:00:00Z
    files.contents["hiver.csv"] = InventoryFileBytes(inventory);
    files.contents["hiver.rap"] = "Photos - 15 janvier 2026 11h 0mn 5s\r\na.txt / 15 janvier 2026 11h 0mn 0s\r\n";
    // Each season is compared under both offsets of the day. Using today's offset instead of the
    // report's would shift one season by an hour in each round and show a.txt as modified.
    for (const std::int64_t offsetNow : {Hour, 2 * Hour}) {
        clock.offsetNow = offsetNow;
        for (const char* season : {"été", "hiver"}) {
            const std::string report = std::string(season) + ".rap", inventoryFile = std::string(season) + ".csv";
            SCOPED_TRACE(report + " with the offset of the day " + std::to_string(offsetNow / Hour) + " h");
            output = {};
            EXPECT_EQ(Run({"--comparer", report, inventoryFile}), BatchComplete) << output.messages;
            EXPECT_EQ(Run({"--comparer", inventoryFile, report}), BatchComplete) << output.messages;
        }
    }
}

// The first inventory of an audit is read as it is audited, in pieces: the audit says what the
// audit of the two inventories read whole says, the folder that the first could not read (named
// after its entries) and the record that the second carried over included. Should the file change
// between its two readings, no audit is told.
TEST_F(BatchRun, AnAuditReadsTheFirstInventoryAsItGoes) {
    const std::string X = "0cc175b9c0f1b6a831c399e269772661";
    // All entries share one hash, so size and path tell them apart: change.txt goes from 9 to 10
    // bytes, while parti.txt keeps its 7 bytes under another folder. The second inventory lists
    // its entries in another order, so matching cannot rely on position.
    Inventory a{{"Varnolet — inventaire de « C:\\Archives » le 2026-12-15T06:10:08Z (options : --md5)"},
                {{"garde.txt", {1, 1797300000, DatePrecision::Second}, X},
                 {"privé\\a.txt", {5, 1797300000, DatePrecision::Second}, X},
                 {"parti.txt", {7, 1797300000, DatePrecision::Second}, X},
                 {"change.txt", {9, 1797300000, DatePrecision::Second}, X},
                 {"verrou.db", {3, 1797300000, DatePrecision::Second}, X}},
                {{"privé", "Accès refusé"}}};
    Inventory b{{"Varnolet — inventaire de « C:\\Archives » le 2026-12-16T06:10:08Z (options : --md5)"},
                {{"change.txt", {10, 1797300000, DatePrecision::Second}, X},
                 {"privé\\b.txt", {5, 1797300000, DatePrecision::Second}, X},
                 {"garde.txt", {1, 1797300000, DatePrecision::Second}, X},
                 {"déplacé\\parti.txt", {7, 1797300000, DatePrecision::Second}, X},
                 {"verrou.db", {4, 1797300000, DatePrecision::Second}, X}},
                {},
                {{"verrou.db", "fichier illisible : Violation de partage"}}};
    files.contents["a.csv"] = InventoryFileBytes(a);
    files.contents["b.csv"] = InventoryFileBytes(b);
    const AuditResult expected = AuditInventories(a, b, [](const std::string& name) { return name; }, {});
    // These counts make sure that the expected audit really holds the unverified entries and the
    // move; without them the comparison below could pass on an audit that lacks these cases.
    ASSERT_EQ(expected.unverified.size(), 2u);
    ASSERT_EQ(expected.moved.size(), 1u);

    EXPECT_EQ(Run({"--comparer", "a.csv", "b.csv"}), BatchFailure);   // files not verified
    EXPECT_EQ(Out(), TextFile(AuditText(expected, a.comments.front(), b.comments.front())));
    output = {};
    EXPECT_EQ(Run({"--comparer", "a.csv", "b.csv", "--format", "csv"}), BatchFailure);
    EXPECT_EQ(Out(), AuditCsvBytes(expected));

    int reads = 0;
    files.afterRead = [&](const std::string& path) {
        // The path is tested first so that readings of b.csv are not counted. The contents are
        // swapped once the first full reading of a.csv ends, so the second reading meets different
        // bytes.
        if (path == "a.csv" && ++reads == 1) files.contents["a.csv"] = InventoryFileBytes(b);
    };
    output = {};
    EXPECT_EQ(Run({"--comparer", "a.csv", "b.csv"}), BatchFailure);
    EXPECT_EQ(output.messages, "L'inventaire « a.csv » a changé pendant sa lecture : l'audit n'est pas fait.\n");
    EXPECT_TRUE(output.results.empty());
}
