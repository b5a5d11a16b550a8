// The FTP folder chooser without a server: its settings file, its port field, and failed connections.
#include "ftp/ftp_chooser_win.h"

#include <gtest/gtest.h>

#include "support/scripted_prompts.h"
#include "support/temp_folder.h"
#include "win/files.h"

namespace {

// Drives the chooser window through its controls and handlers and reads the outcome from those
// controls, the log in Memo1 and the bytes of the settings file. FormShow loads the file into the
// fields. Button1Click applies the fields, writes the file and then tries the connection, while
// Button2Click does the same when there is no connection yet and also closes the window. The
// listing tests skip the network and hand lines straight to FillFolderList. The window is built
// from the folder and the prompts, so both must stay declared before it.
struct FtpChooser : ::testing::Test {
    TempFolder config;
    ScriptedPrompts prompts;
    TForm7 chooser{prompts, config / "FTP Params.txt"};

    // Bounds each failed connection, so that a test ends even where the refusal is slow to come.
    void SetUp() override { chooser.IdFTP1.timeoutMs = 5000; }

    std::string Log() const { return chooser.Memo1.Text(); }
};

TEST_F(FtpChooser, TheSettingsFileFillsTheFieldsAsFarAsItGoes) {
    chooser.Edit2.SetText("secret");
    // The spaces around NOT PASSIVE must be trimmed for the box to be cleared, and a fifth line
    // that is no known word must disturb nothing.
    config.Write("FTP Params.txt", "marie\r\n NOT PASSIVE \r\nftp.example.org\r\n2121\r\nignorée\r\n");
    chooser.ChosenFolder = "ancien";
    chooser.FormShow();
    EXPECT_EQ(chooser.Edit1.Text(), "marie");
    EXPECT_FALSE(chooser.CheckBox1.Checked());
    EXPECT_EQ(chooser.Edit3.Text(), "ftp.example.org");
    EXPECT_EQ(chooser.Edit4.Text(), "2121");
    EXPECT_EQ(chooser.Edit2.Text(), "secret");   // the password is never in the file
    EXPECT_EQ(chooser.ChosenFolder, "");

    // A short file sets what it holds; the other fields keep their content.
    config.Write("FTP Params.txt", "jean\nPASSIVE");
    chooser.FormShow();
    EXPECT_EQ(chooser.Edit1.Text(), "jean");
    EXPECT_TRUE(chooser.CheckBox1.Checked());
    EXPECT_EQ(chooser.Edit3.Text(), "ftp.example.org");
}

TEST_F(FtpChooser, ThePortFieldTakesDigitsOnly) {
    chooser.Edit4.SetText("21");
    // Puts the caret after "21" so that accepted digits are appended: 5 gives 215, then 0 gives
    // 2150, and the other characters leave the text as it is.
    SendMessageW(chooser.Edit4.hwnd(), EM_SETSEL, 2, 2);
    for (wchar_t typed : {L'a', L'5', L' ', L'-', L'0'}) SendMessageW(chooser.Edit4.hwnd(), WM_CHAR, typed, 0);
    EXPECT_EQ(chooser.Edit4.Text(), "2150");
    // Selects the whole text, so the paste replaces 2150; the paste is filtered too, and keeps
    // 2121 out of "port 2 1 2 1".
    SendMessageW(chooser.Edit4.hwnd(), EM_SETSEL, 0, -1);
    chooser.Edit4.Paste("port 2 1 2 1");
    EXPECT_EQ(chooser.Edit4.Text(), "2121");
}

// "Connexions simultanées": the sixth line of the settings file (absent: 1), digits only, brought
// within 1 to 16 when "Connecter" applies it.
TEST_F(FtpChooser, TheSixthLineOfTheSettingsFileIsTheNumberOfConnections) {
    const std::pair<const char*, const char*> read[] = {
        {"marie\r\nPASSIVE\r\nh\r\n21\r\nNO TLS\r\n4\r\n", "4"},
        {"marie\r\nPASSIVE\r\nh\r\n21\r\nNO TLS\r\n", "1"},   // written before the field existed
        {"marie\r\nPASSIVE\r\nh\r\n21\r\n", "1"},
    };
    for (const auto& [file, shown] : read) {
        // A value that no file here holds: reading 1 afterwards proves that a missing sixth line
        // resets the field, unlike the fields that a short file leaves alone.
        chooser.Edit5.SetText("9");
        config.Write("FTP Params.txt", file);
        chooser.FormShow();
        EXPECT_EQ(chooser.Edit5.Text(), shown) << file;
    }
    // An empty text and 0 rise to 1, and 40 falls to 16. "016" is read as decimal 16; read as
    // octal it would give 14.
    const std::pair<const char*, int> applied[] = {{"8", 8}, {"", 1}, {"0", 1}, {"40", 16}, {"016", 16}};
    for (const auto& [typed, connections] : applied) {
        chooser.Edit3.SetText("127.0.0.1");
        chooser.Edit4.SetText("1");   // nothing listens there: the settings are applied and written all the same
        chooser.Edit5.SetText(typed);
        chooser.Button1Click();
        EXPECT_EQ(chooser.Connections, connections) << typed;
        EXPECT_EQ(chooser.Edit5.Text(), std::to_string(connections)) << typed;
        EXPECT_TRUE(ReadFileBytes(config / "FTP Params.txt").value_or("").ends_with("\r\n" + std::to_string(connections) + "\r\n"));
    }
    // The field still holds 16 from the last case; selecting it lets the first accepted digit
    // replace it, so the result is 12 and not 1612.
    SendMessageW(chooser.Edit5.hwnd(), EM_SETSEL, 0, -1);
    for (wchar_t typed : {L'x', L'1', L'-', L'2'}) SendMessageW(chooser.Edit5.hwnd(), WM_CHAR, typed, 0);
    EXPECT_EQ(chooser.Edit5.Text(), "12");
}

TEST_F(FtpChooser, AFailedConnectionIsLoggedAndTheSettingsAreKeptWithoutThePassword) {
    chooser.FormShow();
    chooser.Edit1.SetText("marie");
    chooser.Edit2.SetText("motdepasse-secret");
    chooser.Edit3.SetText("127.0.0.1");
    chooser.Edit4.SetText("");
    chooser.CheckBox1.SetChecked(false);
    // With the field empty and the client's port at 0, the 21 expected below can only come from
    // the click. The test needs a machine where no FTP server accepts this login on that port.
    chooser.IdFTP1.settings.port = 0;
    chooser.Button1Click();
    EXPECT_EQ(chooser.Edit4.Text(), "21");
    EXPECT_EQ(chooser.IdFTP1.settings.port, 21);
    EXPECT_EQ(ReadFileBytes(config / "FTP Params.txt"), "marie\r\nNOT PASSIVE\r\n127.0.0.1\r\n21\r\nNO TLS\r\n1\r\n");
    EXPECT_FALSE(chooser.IdFTP1.IsConnected());
    EXPECT_FALSE(Log().empty());
    EXPECT_EQ(Log().find("motdepasse-secret"), std::string::npos) << Log();
    // The command itself must stay out of the log, even with its argument masked. The search would
    // also match the word PASSIVE.
    EXPECT_EQ(Log().find("PASS"), std::string::npos) << Log();
}

TEST_F(FtpChooser, ListingWithoutConnectingConnectsFirstAndClosesWithOkWhateverTheOutcome) {
    chooser.FormShow();
    chooser.Edit3.SetText("127.0.0.1");
    chooser.Edit4.SetText("1");   // nothing listens there
    // Cleared first, so that the OK seen below is known to come from the click.
    chooser.modalResult = ModalResult::None;
    chooser.Button2Click();
    EXPECT_EQ(chooser.modalResult, ModalResult::OK);
    EXPECT_EQ(chooser.ChosenFolder, "");
    EXPECT_TRUE(ReadFileBytes(config / "FTP Params.txt"));
    EXPECT_FALSE(Log().empty());
}

TEST_F(FtpChooser, ASettingsFileThatCannotBeWrittenIsLoggedAndTheConnectionIsStillTried) {
    // The folder "absent" does not exist, so writing the file fails. A second window is needed
    // because the fixture's own path can be written.
    TForm7 readOnly{prompts, config / "absent\\FTP Params.txt"};
    readOnly.IdFTP1.timeoutMs = 5000;
    readOnly.FormShow();
    readOnly.Edit3.SetText("127.0.0.1");
    readOnly.Edit4.SetText("1");
    std::vector<std::string> statuses;
    readOnly.IdFTP1.onStatus = [&](const std::string& text) { statuses.push_back(text); };
    readOnly.Button1Click();
    const StringList log = SplitTextLines(readOnly.Memo1.Text());
    // The failed write is logged first and the failed connection after it, hence at least two
    // lines. The assertion also guards the index into the log.
    ASSERT_GE(log.size(), 2u);
    EXPECT_NE(log[0].find("FTP Params.txt"), std::string::npos) << log[0];
    EXPECT_FALSE(statuses.empty()) << "no connection was tried";
}

}  // namespace

namespace {

TEST_F(FtpChooser, DotFoldersAndTheWayUp) {
    chooser.FormShow();
    // Of the four lines, "." and the total are dropped, which leaves ".." as item 0 with the
    // folder image and the file as item 1.
    chooser.FillFolderList({"drwxr-xr-x   2 ftp  ftp  4096 Mar  7  2006 .", "drwxr-xr-x   2 ftp  ftp  4096 Mar  7  2006 ..",
                            "total 8", "-rw-r--r--   1 ftp  ftp    12 Mar  7  2006 notes.txt"});
    ASSERT_EQ(chooser.ListView1.Count(), 2);
    EXPECT_EQ(chooser.ListView1.ItemText(0), "..");
    EXPECT_EQ(chooser.ListView1.ItemImage(0), 0);
    EXPECT_EQ(chooser.ListView1.ItemImage(1), 1);

    // ".." from the login folder names the login folder and is never sent to the server.
    chooser.ChosenFolder = "x";
    chooser.ListView1.Select(0);
    EXPECT_EQ(chooser.ChosenFolder, "");
    chooser.ListView1DblClick();
    EXPECT_EQ(chooser.ChooserPath(), "");
    EXPECT_NE(chooser.Memo1.Text().find("dossier de connexion"), std::string::npos) << chooser.Memo1.Text();
    EXPECT_TRUE(prompts.messages.empty());

    // Only a real total line is skipped: one with a further word is taken for an entry, cannot be
    // read, and throws.
    EXPECT_THROW(chooser.FillFolderList({"total 8 blocs"}), FtpListLineError);
}

// A name that cannot be a file's name is not offered (it could only be opened by a CWD holding a
// separator); the log names it.
TEST_F(FtpChooser, NamesThatCannotBeNamesAreNotOffered) {
    chooser.FormShow();
    // Two folder names hold a separator, and ".." is accepted for a folder but not for a file, so
    // "bon" alone remains.
    chooser.FillFolderList({"drwxr-xr-x   2 ftp  ftp  4096 Mar  7  2006 a/b", "drwxr-xr-x   2 ftp  ftp  4096 Mar  7  2006 ..\\x",
                            "-rw-r--r--   1 ftp  ftp    12 Mar  7  2006 ..", "drwxr-xr-x   2 ftp  ftp  4096 Mar  7  2006 bon"});
    ASSERT_EQ(chooser.ListView1.Count(), 1);
    EXPECT_EQ(chooser.ListView1.ItemText(0), "bon");
    EXPECT_NE(chooser.Memo1.Text().find("Entrée illisible dans le dossier de connexion"), std::string::npos) << chooser.Memo1.Text();
    // The plain space before the name belongs to the listing line, so the log quotes the line up
    // to its end and not the name alone.
    EXPECT_NE(chooser.Memo1.Text().find(" a/b\u00A0»"), std::string::npos) << chooser.Memo1.Text();
}

}  // namespace
