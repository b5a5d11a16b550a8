// Saving a report, comparing two, and the report window, through the main window's commands.
#include <gtest/gtest.h>

#include "listing/listing_date.h"
#include "reports/report_comparison.h"
#include "reports/report_io_win.h"
#include "support/main_window_fixture.h"
#include "support/window_sizing.h"
#include "win/files.h"
#include "win/handles.h"
#include "win/locale_info.h"

namespace {

// Dialogs are answered from queues in prompts, so a test queues its answers before it clicks: the
// command runs through its dialogs before the click returns.
struct Reports : MainWindow {
    // Answers the warning with OK and the chooser with these two files, then "Comparer".
    void ChooseReports(const std::string& first, const std::string& second) {
        // The casts are unchecked, so answers must be queued in the order the dialogs appear: the
        // warning first, then the chooser.
        prompts.dialogAnswers.push_back([](Window& w) { static_cast<TForm5&>(w).Button1.Click(); });
        // Assigned rather than appended, so each call starts from exactly these two files; the
        // chooser's first button takes the first and its second button the other.
        prompts.openAnswers = {first, second};
        prompts.dialogAnswers.push_back([](Window& w) {
            auto& chooser = static_cast<TForm3&>(w);
            chooser.Button1.Click();
            chooser.Button2.Click();
            chooser.Button3.Click();
        });
    }

    // The report window's answer: it keeps what it showed.
    void ExpectReportWindow() {
        // The text is read while the window is up, and kept for checks made after the command has
        // returned.
        prompts.dialogAnswers.push_back([this](Window&) { shownReport = reportWindow.Memo1.Text(); });
    }

    std::string shownReport;
};

TEST_F(Reports, NothingListedGivesNoReport) {
    form->Button5.Click();
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"erreur: Pas de dossier listé !"});
    EXPECT_TRUE(prompts.shownDialogs.empty());
}

TEST_F(Reports, ASavedReportHoldsTheRelativePathsAndDatesWhateverTheDisplay) {
    tree.Write("vacances\\plage.jpg", "x");
    tree.Write("index.txt", "y");
    Open(tree.path());
    // Display options never change a report.
    form->RadioGroup1.SetItemIndex(FileNameOnly);
    form->CheckBox3.SetChecked(true);
    form->CheckBox4.SetChecked(true);

    const std::string target = tree / "sortie.rap";
    prompts.saveAnswers.push_back(target);
    form->Button5.Click();

    const FileQuestion& question = prompts.lastSaveQuestion;
    EXPECT_EQ(question.defaultExtension, "rap");
    EXPECT_EQ(question.filterName, "Rapport (*.rap)");
    EXPECT_EQ(question.filterPattern, "*.rap");
    EXPECT_EQ(question.initialFolder, DocumentsFolder() + "\\Mes rapports de contenu de fichiers");
    // The proposed folder must really exist by the time the dialog has been asked, not just be
    // named.
    EXPECT_NE(GetFileAttributesW(SystemPath(question.initialFolder).c_str()), INVALID_FILE_ATTRIBUTES);
    const std::string label = TextAfterLast(tree.path(), "\\");
    EXPECT_TRUE(question.suggestedName.starts_with(label + " - ")) << question.suggestedName;
    // The label comes from a real folder name and the moment is added to it, so the whole
    // suggestion is searched for characters a file name cannot hold.
    EXPECT_EQ(question.suggestedName.find_first_of("\\/:*?\"<>|"), std::string::npos) << question.suggestedName;

    ASSERT_EQ(state.FilePaths.size(), 2u);
    const std::optional<StringList> written = ReadTextFileLines(target);
    ASSERT_TRUE(written && !written->empty());
    // The test cannot know the exact moment, so the header is taken from the file itself and only
    // its start is checked, against the folder's label.
    StringList expected = {written->front()};   // the header, made at the moment of the command
    // The relative path is worked out here by hand, the folder's length plus one for the
    // separator, rather than with the function under test.
    for (std::size_t i = 0; i < state.FilePaths.size(); ++i)
        expected.push_back(state.FilePaths[i].substr(tree.path().size() + 1) + " / " + state.FileDates[i]);
    EXPECT_TRUE(expected[0].starts_with(label + " - ")) << expected[0];
    // Comparing bytes covers the encoding and the line ends too, which a comparison of lines would
    // hide.
    EXPECT_EQ(ReadFileBytes(target), TextFileBytes(expected));
    EXPECT_TRUE(prompts.messages.empty());

    // Cancelling the dialog writes nothing.
    DeleteFileW(SystemPath(target).c_str());
    // The file of the first save was deleted just before, so finding none afterwards shows that a
    // cancelled dialog wrote nothing.
    prompts.saveAnswers.push_back(std::nullopt);
    form->Button5.Click();
    EXPECT_FALSE(ReadFileBytes(target));
}

TEST_F(Reports, TwoReportsAreComparedAndShown) {
    // Reports are ANSI text.
    tree.Write("r1.rap", "Photos - 1 mars 2008 10h 0mn 0s\r\na.txt / 2 f\xE9vrier 2008 8h 0mn 0s\r\nb.txt / ?\r\n");
    // "A.TXT" must match "a.txt" of the first report: names are paired without regard to case, and
    // the result keeps the first report's spelling. The date and the folder named in the result
    // come from this second report.
    tree.Write("r2.rap", "Photos - 5 mars 2008 11h 0mn 0s\r\nA.TXT / 4 mars 2008 9h 30mn 0s\r\nc.txt / ?\r\n");
    ChooseReports(tree / "r1.rap", tree / "r2.rap");
    ExpectReportWindow();
    form->Button6Click();

    EXPECT_EQ(prompts.shownDialogs,
              (std::vector<std::string>{"Avertissement", "Choix des 2 rapports à comparer", "Rapport"}));
    EXPECT_TRUE(prompts.messages.empty());
    ASSERT_GT(state.ReportText.size(), 20u);
    EXPECT_EQ(state.ReportText.back(),
              "a.txt a été modifié le 4 mars 2008 9h 30mn 0s dans le dossier Photos - 5 mars 2008 11h 0mn 0s");
    std::string shown;
    // Line ends go between lines and not after the last, which is how the window's text box holds
    // them.
    for (std::size_t i = 0; i < state.ReportText.size(); ++i) shown += (i ? "\r\n" : "") + state.ReportText[i];
    EXPECT_EQ(shownReport, shown);
}

// A winter report and a summer one, a copy that moved a date by two seconds: the boxes of the
// chooser make them the same; each showing of the chooser clears them again.
TEST_F(Reports, TheChoosersBoxesIgnoreHourShiftsAndTwoSeconds) {
    // Between the two reports "a" moves by exactly one hour and "b" by two seconds, so each box
    // has one file of its own to act on.
    tree.Write("hiver.rap", "Photos - 1 mars 2008 10h 0mn 0s\r\na / 2 mars 2008 8h 0mn 0s\r\nb / 2 mars 2008 8h 0mn 0s\r\n");
    tree.Write("ete.rap", "Photos - 1 juin 2008 10h 0mn 0s\r\na / 2 mars 2008 9h 0mn 0s\r\nb / 2 mars 2008 8h 0mn 2s\r\n");
    const auto compare = [&](bool hourShifts, bool twoSeconds) {
        prompts.dialogAnswers.push_back([](Window& w) { static_cast<TForm5&>(w).Button1.Click(); });
        prompts.openAnswers = {tree / "hiver.rap", tree / "ete.rap"};
        prompts.dialogAnswers.push_back([=](Window& w) {
            auto& chooser = static_cast<TForm3&>(w);
            // The same chooser serves all four comparisons, so a box left ticked by the one before
            // would show here.
            EXPECT_FALSE(chooser.CheckBox1.Checked() || chooser.CheckBox2.Checked());
            chooser.Button1.Click();
            chooser.Button2.Click();
            if (hourShifts) chooser.CheckBox1.Click();
            if (twoSeconds) chooser.CheckBox2.Click();
            chooser.Button3.Click();
        });
        ExpectReportWindow();
        form->Button6Click();
        // The last two lines are enough: with no box ticked they are the changes of "a" and "b",
        // in that order.
        return StringList(state.ReportText.end() - 2, state.ReportText.end());
    };
    const std::string modified = " a été modifié le ";
    EXPECT_EQ(compare(false, false), (StringList{"a" + modified + "2 mars 2008 9h 0mn 0s dans le dossier Photos - 1 juin 2008 10h 0mn 0s",
                                                 "b" + modified + "2 mars 2008 8h 0mn 2s dans le dossier Photos - 1 juin 2008 10h 0mn 0s"}));
    EXPECT_EQ(compare(true, false).back(), "b" + modified + "2 mars 2008 8h 0mn 2s dans le dossier Photos - 1 juin 2008 10h 0mn 0s");
    // The two seconds of "b" are forgiven, so the line of "a", last but one when no box is ticked,
    // now ends the report.
    EXPECT_EQ(compare(false, true).back(), "a" + modified + "2 mars 2008 9h 0mn 0s dans le dossier Photos - 1 juin 2008 10h 0mn 0s");
    // With both differences forgiven no change is left to list, and the section says so in place
    // of file lines.
    EXPECT_EQ(compare(true, true).back(), "Néant");
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(Reports, AnInvalidReportIsToldAndNothingIsShown) {
    // No bytes means no header line, the one thing a report cannot do without.
    tree.Write("vide.rap", "");
    tree.Write("r.rap", "Photos - 1 mars 2008 10h 0mn 0s\r\n");
    // Damaged: a tail of zeros (a copy cut short), a last line cut.
    tree.Write("zéros.rap", "Photos - 1 mars 2008 10h 0mn 0s\r\n" + std::string(512, '\0'));
    // The last line stops in the middle of its date and has no line end; the lines before it are
    // whole, yet the report is refused.
    tree.Write("coupé.rap", "Photos - 1 mars 2008 10h 0mn 0s\r\na / 1 mars 2008 10h 0mn 0s\r\nb / 1 ma");
    // The unusable report comes first in some pairs and second in others, so the check has to
    // cover both places.
    const std::pair<std::string, std::string> choices[] = {
        {tree / "absent.rap", tree / "r.rap"},
        {tree / "r.rap", tree / "vide.rap"},
        {tree / "zéros.rap", tree / "r.rap"},
        {tree / "r.rap", tree / "coupé.rap"},
    };
    for (const auto& [first, second] : choices) {
        // Messages pile up in prompts, so they are cleared for each pair to be compared against
        // exactly one.
        prompts.messages.clear();
        ChooseReports(first, second);
        form->Button6Click();
        EXPECT_EQ(prompts.messages, std::vector<std::string>{"erreur: L'un des 2 rapports est invalide !"});
    }
    // Every queued answer was used, so the warning and the chooser were shown for each pair; none
    // was queued for a report window.
    EXPECT_TRUE(prompts.dialogAnswers.empty());
}

TEST_F(Reports, CancellingTheChooserComparesNothing) {
    // Closing the warning without OK does not stop the command: the chooser still follows, and it
    // is there that the user can give up.
    prompts.dialogAnswers.push_back([](Window& w) { w.modalResult = ModalResult::Cancel; });   // the warning's close
    prompts.dialogAnswers.push_back([](Window& w) { static_cast<TForm3&>(w).Button4.Click(); });
    form->Button6Click();
    EXPECT_EQ(prompts.shownDialogs, (std::vector<std::string>{"Avertissement", "Choix des 2 rapports à comparer"}));
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(Reports, TheChooserNeedsBothReportsAndStartsEmpty) {
    // The chooser is driven directly, without being shown by the command, so its modalResult can
    // be read after each click.
    reportChooser.FormShow();
    // Three clicks on the first button use these in turn: a file, a cancelled dialog, then another
    // file.
    prompts.openAnswers = {tree / "un.rap", std::nullopt, tree / "deux.rap"};
    reportChooser.Button1.Click();
    reportChooser.Button3.Click();
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"erreur: Sélectionnez des rapports avant d'appuyer sur OK !"});
    // No result set means that the chooser stays open, so the user can still pick the second
    // report.
    EXPECT_EQ(reportChooser.modalResult, ModalResult::None);

    // A cancelled choice changes nothing; the dialog opens on the last file chosen.
    reportChooser.Button1.Click();
    EXPECT_EQ(prompts.lastOpenQuestion.suggestedName, tree / "un.rap");
    EXPECT_EQ(reportChooser.ReportPaths[0], tree / "un.rap");
    reportChooser.Button1.Click();
    EXPECT_EQ(reportChooser.ReportPaths[0], tree / "deux.rap");
    EXPECT_EQ(reportChooser.Label2.Text(), reportChooser.DisplayedPath(tree / "deux.rap"));
    EXPECT_EQ(prompts.lastOpenQuestion.defaultExtension, "rap");

    // Showing the chooser again must forget both paths, or the next comparison could start with
    // reports picked for the one before.
    reportChooser.FormShow();
    EXPECT_EQ(reportChooser.ReportPaths, (std::array<std::string, 2>{}));
    EXPECT_EQ(reportChooser.Label2.Text(), "");
}

TEST_F(Reports, LongPathsAreShortenedForTheLabel) {
    const std::string shortPath = "C:\\a\\x.rap";
    EXPECT_EQ(reportChooser.DisplayedPath(shortPath), shortPath);
    // This path has 90 characters: 3 for the drive, 60, a separator, 20 and 6 for the file.
    // Replacing the long folder with "..." leaves 33, and the folder nearest the file is kept.
    const std::string longPath = "C:\\" + std::string(60, 'd') + "\\" + std::string(20, 'e') + "\\x.rap";
    EXPECT_EQ(reportChooser.DisplayedPath(longPath), "C:\\...\\" + std::string(20, 'e') + "\\x.rap");
    // On a network path the server and the share play the part of the drive, so both stay in front
    // of the dots.
    const std::string networkPath = "\\\\serveur\\partage\\" + std::string(60, 'd') + "\\b\\x.rap";
    EXPECT_EQ(reportChooser.DisplayedPath(networkPath), "\\\\serveur\\partage\\...\\b\\x.rap");
}

TEST_F(Reports, TheChooserHasTheStandardTitleBarButtons) {
    const LONG_PTR style = GetWindowLongPtrW(reportChooser.hwnd(), GWL_STYLE);
    for (const LONG_PTR button : {WS_SYSMENU, WS_MINIMIZEBOX, WS_MAXIMIZEBOX}) EXPECT_TRUE(style & button) << std::hex << button;
    EXPECT_FALSE(style & WS_THICKFRAME);   // a fixed border
}

TEST_F(Reports, TheReportTitleIsBlackWhateverTheSystemColours) {
    const int element = COLOR_BTNTEXT;
    // The real colour is kept to be put back, since SetSysColors changes the whole desktop. The
    // dark red differs from black, so a title drawn in the system colour would be noticed.
    const COLORREF system = GetSysColor(element), other = RGB(200, 0, 0);
    ASSERT_TRUE(SetSysColors(1, &element, &other));
    COLORREF title;
    {
        const WindowDc dc(reportWindow.Label1.hwnd());
        // This is the message a static control sends its parent before it paints. The parent sets
        // the text colour in the device context it is handed, and reading it back there needs no
        // pixels.
        SendMessageW(reportWindow.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.Get()),
                     reinterpret_cast<LPARAM>(reportWindow.Label1.hwnd()));
        title = GetTextColor(dc.Get());
    }
    // Restored before the check, so the desktop gets its colour back whatever the title's turns
    // out to be.
    SetSysColors(1, &element, &system);
    EXPECT_EQ(title, RGB(0, 0, 0));
}

TEST_F(Reports, TheReportWindowSavesAndPrintsWhatItShows) {
    // An empty line, a tab and an accent are the contents most easily lost on the way to the
    // screen, the file or the printer.
    state.ReportText = {"ligne 1", "", "\tétoile *"};
    StringList printed;
    // The window prints through a replaceable function, so the test receives the lines and needs
    // no printer.
    reportWindow.print = [&](const StringList& lines) { printed = lines; };
    prompts.dialogAnswers.push_back([&](Window&) {
        EXPECT_EQ(reportWindow.Memo1.Text(), "ligne 1\r\n\r\n\tétoile *");
        // Queued before the click, because the save dialog is answered during it.
        prompts.saveAnswers.push_back(tree / "rapport.txt");
        reportWindow.Button1.Click();
        reportWindow.Button2.Click();
    });
    reportWindow.ShowReport(nullptr);
    EXPECT_EQ(prompts.lastSaveQuestion.defaultExtension, "txt");
    // The file ends its last line where the text box does not, and "é" is written as the single
    // ANSI byte E9.
    EXPECT_EQ(ReadFileBytes(tree / "rapport.txt"), "ligne 1\r\n\r\n\t\xE9toile *\r\n");
    EXPECT_EQ(printed, state.ReportText);

    // A print that fails is told by the default report, and the window stays.
    reportWindow.print = [](const StringList&) { throw std::runtime_error("Aucune imprimante n'est installée."); };
    reportWindow.Show();
    reportWindow.Button2.Click();
    EXPECT_EQ(prompts.messages.back(), "échec: Aucune imprimante n'est installée.");
    EXPECT_TRUE(reportWindow.Visible());
    reportWindow.Hide();
}

TEST_F(Reports, AReportNamedAtStartIsShownAsItStands) {
    // The extension is in capitals, one line ends with a bare line feed and the last has no end at
    // all. The report must still open, and its lines are shown with uniform line ends.
    tree.Write("LUNDI.RAP", "Photos - 1 mars 2008 10h 0mn 0s\r\nsans barre\nb.txt / 2 mars 2008 8h 0mn 0s");
    ExpectReportWindow();
    form->FormShow({tree / "LUNDI.RAP"});
    // Lines are shown as read, not cut into name and date, so "sans barre" keeps its first
    // character.
    EXPECT_EQ(shownReport, "Photos - 1 mars 2008 10h 0mn 0s\r\nsans barre\r\nb.txt / 2 mars 2008 8h 0mn 0s");
    EXPECT_EQ(form->Caption(), "Varnolet");
    // A report opened this way is only shown: its entries do not become the main window's listing.
    EXPECT_TRUE(state.FilePaths.empty());

    // A report that cannot be read goes to the default report; no window.
    MakeForm();
    form->FormShow({tree / "absent.rap"});
    ASSERT_EQ(prompts.messages.size(), 1u);
    // Only the start is compared, so the test does not depend on the words that follow it.
    EXPECT_TRUE(prompts.messages[0].starts_with("échec: Impossible de lire le rapport")) << prompts.messages[0];
}

// The report window resizes as the main window does: its text grows, its title and buttons stay.
TEST_F(Reports, TheReportTextGrowsWithTheWindow) {
    // Shown without waiting for an answer, so the test keeps control and can resize the window
    // itself.
    reportWindow.Show();
    ExpectTextGrowsAndTheRestStays(reportWindow.hwnd(), reportWindow.Memo1.hwnd(), 56,
                                   {reportWindow.Label1.hwnd(), reportWindow.Button1.hwnd(), reportWindow.Button2.hwnd()});
    reportWindow.Hide();
}

// The comparison chooser's check boxes keep the margin of the other controls from the bottom edge;
// nothing else moved.
TEST_F(Reports, TheComparisonChoosersCheckBoxesKeepTheMargin) {
    HWND window = reportChooser.hwnd();
    RECT client;
    GetClientRect(window, &client);
    // Every measure goes through Scale before it is compared, so none of these numbers is taken as
    // raw pixels.
    EXPECT_EQ(client.right, Scale(361));
    const RECT last = PlaceInWindow(window, reportChooser.CheckBox2.hwnd());
    EXPECT_EQ(client.bottom - last.bottom, Scale(16));
    // With a width of 361 and a margin of 16 the box must end at 345, the same right edge as the
    // box above it.
    EXPECT_EQ(client.right - last.right, Scale(16));
    // The button's place is fixed as a whole, 75 by 25 from its corners, so a change made for the
    // boxes cannot shift it unnoticed. The first box starts at 202, 9 below the button's bottom
    // edge.
    EXPECT_TRUE(SamePlace(PlaceInWindow(window, reportChooser.Button3.hwnd()), RECT{Scale(272), Scale(168), Scale(347), Scale(193)}));
    EXPECT_TRUE(SamePlace(PlaceInWindow(window, reportChooser.CheckBox1.hwnd()), RECT{Scale(16), Scale(202), Scale(345), Scale(219)}));
}

}  // namespace
