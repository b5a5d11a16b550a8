// The main window in-process, with real controls on the test display and scripted modal answers.
#include "ui/main_window_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "listing/md5_core.h"
#include "support/main_window_fixture.h"
#include "support/window_sizing.h"
#include "win/files.h"

// Each case goes through a whole life of the form: FormShow reads params.conf, the controls are
// compared, and Close writes the file back. The four lines are path form, dates, extensions and
// separator; the extensions box is ticked for "No Extensions". Path forms are held within -1 to 3,
// so 7 becomes 3 and -5 becomes -1, while text that is no number gives 0. Missing lines take their
// defaults, and bare line feeds are read but written back as CR LF.
TEST_F(MainWindow, SettingsFileRestoredAndWrittenBack) {
    struct Case {
        const char* file;   // nullptr: no file
        int pathForm;
        bool dates, extensions, slashes;
        const char* writtenBack;
    } cases[] = {
        {nullptr, 0, false, false, false, "0\r\nNo Dates\r\nExtensions\r\nwindows\r\n"},
        {"7\r\nDates\r\nNo Extensions\r\nunix\r\n", 3, true, true, true, "3\r\nDates\r\nNo Extensions\r\nunix\r\n"},
        {"-5\r\nNo Dates\r\nExtensions\r\nwindows\r\n", -1, false, false, false,
         "-1\r\nNo Dates\r\nExtensions\r\nwindows\r\n"},
        {"2\r\nDates\r\n", 2, true, false, false, "2\r\nDates\r\nExtensions\r\nwindows\r\n"},
        {"n'importe\nDates\nExtensions\nunix", 0, true, false, true, "0\r\nDates\r\nExtensions\r\nunix\r\n"},
        // Lines after the settings (and the optional place of the window) stay through the writing.
        {"1\r\nDates\r\nExtensions\r\nwindows\r\n\r\n\xE0 garder\r\n", 1, true, false, false,
         "1\r\nDates\r\nExtensions\r\nwindows\r\n\r\n\xE0 garder\r\n"},
        // A fifth line that is no place of the window gives none.
        {"1\r\nDates\r\nExtensions\r\nwindows\r\nailleurs\r\n", 1, true, false, false,
         "1\r\nDates\r\nExtensions\r\nwindows\r\n"},
    };
    tree.Write("a.txt", "a");
    for (const auto& c : cases) {
        // Close leaves a file behind, so it is removed first: a case without a file then means the
        // same at any place in the table.
        DeleteFileW(SystemPath(config / "params.conf").c_str());
        if (c.file) config.Write("params.conf", c.file);
        MakeForm();
        form->FormShow({});
        // An index of -1 means that no path form is selected; it is kept as it is and not turned
        // into 0.
        EXPECT_EQ(form->RadioGroup1.ItemIndex(), c.pathForm) << (c.file ? c.file : "(none)");
        EXPECT_EQ(form->CheckBox1.Checked(), c.dates);
        EXPECT_EQ(form->CheckBox3.Checked(), c.extensions);
        EXPECT_EQ(form->CheckBox4.Checked(), c.slashes);
        EXPECT_FALSE(form->CheckBox2.Checked());
        // Restoring the dates or extensions box does not make later walks read every file.
        form->ListLocalRoot(tree.path());
        EXPECT_EQ(state.FilePaths, StringList{tree / "a.txt"});
        EXPECT_TRUE(state.FileDigests.empty());
        Close();
        EXPECT_TRUE(closed);
        EXPECT_EQ(ReadFileBytes(config / "params.conf"), c.writtenBack);
        // The flag is cleared so that the next round's check proves that round's own closing.
        closed = false;
    }
    EXPECT_TRUE(prompts.messages.empty());
}

// A NUL is a character of its line (the lines after it are read); a file of more than 1 MiB is
// refused with a message, not read.
TEST_F(MainWindow, ASettingsFileWithANulOrTooLarge) {
    // The length is given because a plain literal would end at the NUL: 4 bytes for the first
    // line, then 7, 15 and 6, make 32.
    config.Write("params.conf", std::string("2\0\r\nDates\r\nNo Extensions\r\nunix\r\n", 32));
    MakeForm();
    form->FormShow({});
    // "2" followed by a NUL is not a number, so the path form falls back to 0, while the three
    // lines after it still count.
    EXPECT_EQ(form->RadioGroup1.ItemIndex(), 0);
    EXPECT_TRUE(form->CheckBox1.Checked() && form->CheckBox3.Checked() && form->CheckBox4.Checked());
    EXPECT_TRUE(prompts.messages.empty());
    Close();
    closed = false;

    // The two lines take 10 bytes, so the file is 10 bytes over 1 MiB. Neither the 3 nor "Dates"
    // may reach the controls, although both come well before the limit.
    config.Write("params.conf", "3\r\nDates\r\n" + std::string(1024 * 1024, 'x'));
    MakeForm();
    form->FormShow({});
    EXPECT_EQ(form->RadioGroup1.ItemIndex(), 0);
    EXPECT_FALSE(form->CheckBox1.Checked());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_NE(prompts.messages[0].find("dépasse 1 Mio"), std::string::npos) << prompts.messages[0];
    Close();
}

TEST_F(MainWindow, ASettingsFileThatCannotBeWrittenDoesNotKeepTheProgramOpen) {
    // The folder "absent" does not exist, so the write at closing fails. Reading a file that is
    // not there is a normal first start and gives no message, which is why exactly one is expected
    // below.
    MakeForm(config / "absent\\params.conf");
    form->FormShow({});
    Close();
    EXPECT_TRUE(closed);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].starts_with("erreur: Impossible d'écrire le fichier")) << prompts.messages[0];
}

TEST_F(MainWindow, OpenListsTheChosenFolder) {
    tree.Write("sub\\f.txt", "abc");
    Open(tree.path());
    // The titles are recorded in the order the dialogs were shown: the type first, then the
    // folder.
    EXPECT_EQ(prompts.shownDialogs, (std::vector<std::string>{"Choix du type de dossier", "Choix du dossier normal"}));
    EXPECT_EQ(Memo(), Lines({tree / "sub\\f.txt"}));
    EXPECT_EQ(form->Caption(), "Varnolet - " + TextAfterLast(tree.path(), "\\"));
    EXPECT_FALSE(waitWindow.Visible());
    EXPECT_TRUE(form->Button1.Enabled());
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(MainWindow, OpenAbandonedAtEachDialogChangesNothing) {
    tree.Write("a.txt", "");
    Open(tree.path());
    const std::string memo = Memo(), caption = form->Caption();
    // A copy of the whole state, taken after a real listing, so that each abandoned attempt below
    // has something to spoil.
    const TListingState before = state;

    // "Annuler" of the folder-type dialog.
    prompts.dialogAnswers.push_back([](Window& w) { static_cast<TForm6&>(w).Button2.Click(); });
    form->Button1.Click();
    // The folder dialog closed without OK, after the type was chosen.
    prompts.dialogAnswers.push_back([](Window& w) { static_cast<TForm6&>(w).Button1.Click(); });
    // The dialog is left with a folder in it but a Cancel result: the main window must go by the
    // result and not by ChosenFolder.
    prompts.dialogAnswers.push_back([this](Window&) {
        folderDialog.ChosenFolder = "C:\\ailleurs";
        folderDialog.modalResult = ModalResult::Cancel;
    });
    form->Button1.Click();
    // FTP chosen, then the FTP chooser cancelled (it empties the folder when it opens).
    prompts.dialogAnswers.push_back([](Window& w) {
        auto& d = static_cast<TForm6&>(w);
        d.RadioGroup1.ClickItem(1);
        d.Button1.Click();
    });
    // This answer runs once the chooser is open and has already emptied its own ChosenFolder.
    // Cancelling must not carry that empty folder into the state.
    prompts.dialogAnswers.push_back([this](Window& w) {
        EXPECT_EQ(ftpChooser.ChosenFolder, "");
        static_cast<TForm7&>(w).Button3.Click();
    });
    form->Button1.Click();

    EXPECT_EQ(state.FolderPath, before.FolderPath);
    EXPECT_EQ(state.IsFtp, before.IsFtp);
    EXPECT_EQ(state.FilePaths, before.FilePaths);
    EXPECT_EQ(Memo(), memo);
    EXPECT_EQ(form->Caption(), caption);
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(MainWindow, FolderTypeDialogNeedsAChoice) {
    // With no item selected, OK must refuse and leave the result at None. The same button then
    // succeeds once FTP, item 1, is clicked.
    folderTypeDialog.RadioGroup1.SetItemIndex(-1);
    folderTypeDialog.modalResult = ModalResult::None;
    folderTypeDialog.Button1.Click();
    EXPECT_EQ(folderTypeDialog.modalResult, ModalResult::None);
    EXPECT_EQ(prompts.messages, (std::vector<std::string>{"erreur: Vous devez choisir un type de dossier !"}));
    folderTypeDialog.RadioGroup1.ClickItem(1);
    folderTypeDialog.Button1.Click();
    EXPECT_EQ(folderTypeDialog.modalResult, ModalResult::OK);
    EXPECT_TRUE(folderTypeDialog.ChoseFtp);
}

TEST_F(MainWindow, PathFormsAndOptionsThroughTheControls) {
    tree.Write("sub\\f.txt", "abc");
    Open(tree.path());
    const std::string root = tree.path(), name = TextAfterLast(root, "\\");
    // The forms are taken from 3 down to 0, so each click changes the selection, the first one
    // included, and has to render the text again.
    const std::pair<int, std::string> forms[] = {
        {3, name + "\\sub\\f.txt"}, {2, "f.txt"}, {1, "sub\\f.txt"}, {0, root + "\\sub\\f.txt"}};
    for (const auto& [form_, line] : forms) {
        form->RadioGroup1.ClickItem(form_);
        EXPECT_EQ(Memo(), Lines({line}));
    }
    form->RadioGroup1.ClickItem(1);
    form->CheckBox4.Click();
    form->CheckBox3.Click();
    // The two options add up on path form 1: "sub\f.txt" becomes "sub/f.txt" with the slashes,
    // then "sub/f" without the extension.
    EXPECT_EQ(Memo(), Lines({"sub/f"}));
    // Ticking "Ajouter les MD5" computes the digests the listing lacks.
    EXPECT_TRUE(state.FileDigests.empty());
    form->CheckBox2.Click();
    // The value is the well-known MD5 of "abc", the content of the file, so it checks the digest
    // itself and not just its place in the line.
    EXPECT_EQ(Memo(), Lines({"sub/f / 900150983cd24fb0d6963f7d28e17f72"}));
    form->CheckBox1.Click();
    // The date goes between the path and the digest, although its box was ticked last: the order
    // is fixed by the line's layout, not by the clicks.
    EXPECT_EQ(Memo(), Lines({"sub/f / " + state.FileDates[0] + " / 900150983cd24fb0d6963f7d28e17f72"}));
    // With the box ticked, the next walk gathers digests itself.
    tree.Write("g.txt", "a");
    // These clicks untick the dates and bring the extensions back, so the line looked for below is
    // just "g.txt", a separator and the MD5 of "a".
    form->CheckBox1.Click();
    form->CheckBox3.Click();
    Open(tree.path());
    EXPECT_EQ(state.FileDigests.size(), 2u);
    EXPECT_TRUE(Memo().find("g.txt / 0cc175b9c0f1b6a831c399e269772661\r\n") != std::string::npos) << Memo();
}

TEST_F(MainWindow, AddingWords) {
    form->Memo1.SetText("un\r\ndeux");
    form->Edit1.SetText("<");
    form->Edit2.SetText(">");
    form->Button2.Click();
    // Without a listing there is no source to start from again, so the second click wraps the
    // result of the first: "un" becomes "<un>", then "<<un>>".
    form->Button2.Click();
    // No listing: the memo's own text gets the words each time.
    EXPECT_EQ(Memo(), "<<un>>\r\n<<deux>>");

    tree.Write("a.txt", "");
    Open(tree.path());
    form->RadioGroup1.ClickItem(2);
    form->Button2.Click();
    form->Button2.Click();
    // With a listing the words are put around freshly rendered lines, so two clicks still give one
    // pair.
    EXPECT_EQ(Memo(), Lines({"<a.txt>"}));
    form->CheckBox4.Click();   // the next rendering drops the words
    EXPECT_EQ(Memo(), Lines({"a.txt"}));
}

TEST_F(MainWindow, SavingAndCopyingTheText) {
    tree.Write("été.txt", "");
    Open(tree.path());
    form->RadioGroup1.ClickItem(2);
    // A line is added by hand so that saving and copying can be seen to take the memo's text, not
    // a new rendering of the listing.
    form->Memo1.Append("ajout");
    prompts.saveAnswers.push_back(config / "liste.txt");
    form->Button3.Click();
    EXPECT_EQ(prompts.lastSaveQuestion.defaultExtension, "txt");
    EXPECT_EQ(prompts.lastSaveQuestion.filterName, "Fichier TXT");
    // Each é is the single byte E9 of the ANSI code page, and the last line ends with CR LF like
    // the others.
    EXPECT_EQ(ReadFileBytes(config / "liste.txt"), "\xE9t\xE9.txt\r\najout\r\n");

    prompts.saveAnswers.push_back(std::nullopt);
    form->Button3.Click();   // cancelled: nothing happens
    prompts.saveAnswers.push_back(config / "absent\\liste.txt");
    form->Button3.Click();
    // Three saves were asked for: the first succeeded and the second was cancelled, both in
    // silence, so the one message belongs to the missing folder.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].starts_with("échec: Impossible d'écrire le fichier")) << prompts.messages[0];

    form->Button4.Click();
    // The clipboard is read as another program would read it. The handle still belongs to the
    // clipboard: it is unlocked, never freed, and its text is compared while the lock holds.
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(data))), L"été.txt\r\najout\r\n");
    GlobalUnlock(data);
    CloseClipboard();

    form->Memo1.Clear();
    prompts.saveAnswers.push_back(config / "vide.txt");
    form->Button3.Click();
    // An empty memo gives an empty file, without even a line break.
    EXPECT_EQ(ReadFileBytes(config / "vide.txt"), "");
}

TEST_F(MainWindow, CancelDuringAWalk) {
    for (const char* name : {"a", "b", "c", "d", "e"}) tree.Write(name, "");
    form->Memo1.SetText("texte précédent");
    // Pump calls of the walk: ".", "..", then one per file.
    atPump = [this](int call) {
        // Calls 1 and 2 are the dot entries, 3 is the first file and 4 the second. The cancel
        // takes effect after the entry in hand, so two files are kept.
        if (call == 4) form->Button7.Click();
    };
    Open(tree.path());
    EXPECT_EQ(state.FilePaths.size(), 2u);
    EXPECT_EQ(state.FileDates.size(), 2u);
    // The text from before the walk is not put back: a cancelled listing leaves the memo empty.
    EXPECT_EQ(Memo(), "");
    EXPECT_EQ(prompts.messages, (std::vector<std::string>{"information: Listage annulé !"}));
    EXPECT_FALSE(waitWindow.Visible());
    // The cancel touched only that walk: the next option change renders the files found.
    atPump = nullptr;
    form->RadioGroup1.ClickItem(2);
    EXPECT_EQ(SplitTextLines(Memo()).size(), 2u);
}

TEST_F(MainWindow, CancelDuringARendering) {
    for (int i = 0; i < 3000; ++i) tree.Write(std::to_string(i), "");
    Open(tree.path());
    ASSERT_EQ(SplitTextLines(Memo()).size(), 3000u);
    // The walk has already counted its own pump calls, so the count restarts for the rendering
    // alone.
    pumps = 0;
    atPump = [this](int call) {
        if (call == 1500) form->Button7.Click();
    };
    form->RadioGroup1.ClickItem(2);
    EXPECT_EQ(Memo(), "");
    // The rendering stops at the very call that cancelled it, halfway through the 3000 lines. Only
    // the text is dropped; the paths found stay in the state.
    EXPECT_EQ(pumps, 1500);
    EXPECT_EQ(state.FilePaths.size(), 3000u);
}

TEST_F(MainWindow, AnOptionChangedDuringAWalkShapesTheListingThatFollows) {
    for (const char* name : {"a", "b", "c", "d"}) tree.Write(std::string("sous\\") + name, "");
    atPump = [this](int call) {
        // The click arrives while the walk is under way, so it cannot render at once; the new form
        // has to be picked up by the rendering that follows the walk.
        if (call == 3) form->RadioGroup1.ClickItem(2);   // "Nom des fichiers uniquement"
    };
    Open(tree.path());
    EXPECT_EQ(state.FilePaths.size(), 4u);
    StringList lines = SplitTextLines(Memo());
    // Sorted because the order in which a folder gives its names depends on the file system.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (StringList{"a", "b", "c", "d"}));
}

TEST_F(MainWindow, AnOptionChangedDuringARenderingIsRenderedAgainWhole) {
    for (int i = 0; i < 3000; ++i) tree.Write("sous\\" + std::to_string(i), "");
    Open(tree.path());
    pumps = 0;
    atPump = [this](int call) {
        // The count runs on through the second rendering, so call 500 comes only once and the box
        // is changed a single time.
        if (call == 500) form->CheckBox4.SetChecked(true);   // "/" in place of "\" from now on
    };
    form->RadioGroup1.ClickItem(1);
    const StringList lines = SplitTextLines(Memo());
    // Exactly 3000 lines: the part rendered before the change is replaced, not followed by the
    // second rendering. Had the first simply gone on, its early lines would still begin with
    // "sous\".
    ASSERT_EQ(lines.size(), 3000u);
    for (const auto& line : lines) ASSERT_TRUE(line.starts_with("sous/")) << line;
    EXPECT_GT(pumps, 3000);   // a second rendering followed the first
}

TEST_F(MainWindow, CancelDuringTheDigests) {
    // Each file holds its own name, so the digest expected for the file "a" is that of the one
    // letter "a".
    for (const char* name : {"a", "b", "c", "d"}) tree.Write(name, name);
    Open(tree.path());
    pumps = 0;
    atPump = [this](int call) {
        if (call == 3) form->Button7.Click();
    };
    form->CheckBox2.SetChecked(true);   // "Ajouter les MD5": the digests are computed now
    // The cancel leaves fewer digests than paths. That is a valid state between two renderings,
    // and the digests must be completed before lines that show them are built.
    EXPECT_LT(state.FileDigests.size(), state.FilePaths.size());
    EXPECT_EQ(Memo(), "");
    EXPECT_EQ(prompts.messages, (std::vector<std::string>{"information: Listage annulé !"}));
    EXPECT_FALSE(waitWindow.Visible());
    // The next option change computes the digests still missing, and renders.
    atPump = nullptr;
    form->RadioGroup1.ClickItem(2);
    // The MD5 box is still ticked, so changing the path form first brings the digests from the
    // partial count up to four, then renders all four lines.
    EXPECT_EQ(state.FileDigests.size(), 4u);
    EXPECT_EQ(SplitTextLines(Memo()).size(), 4u);
    EXPECT_NE(Memo().find(MD5Hex("a", 1)), std::string::npos);
}

TEST_F(MainWindow, ClosingDuringAWalkWaitsForItToUnwind) {
    for (const char* name : {"a", "b", "c"}) tree.Write(name, "");
    atPump = [this](int call) {
        // SendMessage runs the close handler at once, inside the walk. Destroying the window there
        // would pull it from under the code still running on the stack, so closing has to wait;
        // the check after it runs at each pump call.
        if (call == 3) SendMessageW(form->hwnd(), WM_CLOSE, 0, 0);
        EXPECT_FALSE(closed) << "the window went away under the walk";
    };
    Open(tree.path());
    // Pending messages are handled so that the postponed close can go through before the flag is
    // read.
    RunPendingMessages();
    EXPECT_TRUE(closed);
    // The close also stops the walk: call 3 is the first file, so at most that one is listed.
    EXPECT_LE(state.FilePaths.size(), 1u);
    // The settings are written on this way out too, just as when closing an idle window.
    EXPECT_TRUE(ReadFileBytes(config / "params.conf").has_value());
}

TEST_F(MainWindow, CommandsWaitWhileAWalkRuns) {
    tree.Write("a", "");
    std::vector<bool> enabled;
    atPump = [&](int) {
        // The states are noted from inside the walk; the last call's values remain. Of these five
        // buttons only Button7, the cancel, may be usable, since the others would start work on a
        // listing still being built.
        enabled = {form->Button1.Enabled(), form->Button2.Enabled(), form->Button3.Enabled(), form->Button4.Enabled(),
                   form->Button7.Enabled()};
    };
    Open(tree.path());
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_TRUE(form->Button1.Enabled());
}

TEST_F(MainWindow, ListingAnEmptyFolderEmptiesTheText) {
    tree.Write("plein\\a.txt", "");
    // A folder with a file is listed first, so that there is text for the empty one to clear.
    Open(tree / "plein");
    ASSERT_NE(Memo(), "");
    Open(tree.MakeFolder("vide"));
    EXPECT_EQ(Memo(), "");
    EXPECT_EQ(form->Caption(), "Varnolet - vide");
    // With no listing, option changes leave the memo's own text alone.
    form->Memo1.SetText("à moi");
    form->RadioGroup1.ClickItem(1);
    EXPECT_EQ(Memo(), "à moi");
}

TEST_F(MainWindow, Captions) {
    EXPECT_EQ(form->Caption(), "Varnolet");
    state.FolderPath = "C:\\";
    form->UpdateCaption();
    // The caption takes what follows the last backslash. A drive root has nothing there, so the
    // dash stands alone; an empty path, further down, drops the dash as well.
    EXPECT_EQ(form->Caption(), "Varnolet - ");
    state.FolderPath = "C:\\Data\\Photos";
    form->UpdateCaption();
    EXPECT_EQ(form->Caption(), "Varnolet - Photos");
    state.FolderPath = "";
    form->UpdateCaption();
    EXPECT_EQ(form->Caption(), "Varnolet");
}

TEST_F(MainWindow, StartUpArgument) {
    tree.Write("a.txt", "");
    form->FormShow({tree.path() + "\\", "ignoré"});
    // The argument is used exactly as given: its own backslash plus the one that joins the name
    // make two. The second argument is not looked at.
    EXPECT_EQ(Memo(), Lines({tree.path() + "\\\\a.txt"}));
    EXPECT_EQ(form->Caption(), "Varnolet - ");
    EXPECT_TRUE(prompts.messages.empty());

    MakeForm();
    form->FormShow({tree / "absent"});
    EXPECT_EQ(Memo(), "");
    EXPECT_EQ(form->Caption(), "Varnolet - absent");
    EXPECT_TRUE(prompts.messages.empty());
    // A missing folder gives an empty listing without a message, yet it still becomes the current
    // folder in the state.
    EXPECT_EQ(state.FolderPath, tree / "absent");

    MakeForm();
    form->FormShow({"C:\\rapports\\LUNDI.RAP"});
    EXPECT_EQ(form->Caption(), "Varnolet");
    // The state outlives the form, so the folder of the previous start is still there. A name
    // ending in .RAP, in either case, is a report, and must neither replace that folder nor be
    // walked.
    EXPECT_EQ(state.FolderPath, tree / "absent");

    // An empty argument ("") names no folder: nothing is walked, not even the current drive.
    MakeForm();
    pumps = 0;
    prompts.messages.clear();
    form->FormShow({""});
    // No pump call at all shows that no walk was started, which an empty memo alone would not
    // prove.
    EXPECT_EQ(pumps, 0);
    EXPECT_EQ(Memo(), "");
    EXPECT_EQ(form->Caption(), "Varnolet");
    EXPECT_EQ(state.FolderPath, tree / "absent");
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(MainWindow, NoFailureOfAHandlerCrossesIntoTheSystem) {
    // The exception is thrown while Windows is calling the window procedure. It must not unwind
    // through the system's frames, so it has to end inside the program, as a message.
    form->onClosed = [] { throw std::runtime_error("échec à la fermeture"); };
    EXPECT_NO_THROW(Close());
    EXPECT_EQ(prompts.messages, (std::vector<std::string>{"échec: échec à la fermeture"}));
}

TEST_F(MainWindow, Version) {
    form->Button8.Click();
    EXPECT_EQ(prompts.messages, (std::vector<std::string>{"message: Version 2.4 !"}));
}

namespace {

// Watches for this thread's message box from a timer that fires in the box's own loop: notes the
// window it belongs to and whether that window was disabled, then closes it.
struct BoxWatch {
    // The fields are static because a timer procedure is given no pointer of the caller's. They
    // start with the values that fail the test, so a box that never appeared cannot pass for a
    // good one.
    static inline HWND owner = nullptr;
    static inline bool ownerEnabled = true;
    static inline bool seen = false;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND hwnd, LPARAM) -> BOOL {
                wchar_t name[16] = L"";
                GetClassNameW(hwnd, name, 16);
                // "#32770" is the system's window class for dialogs, message boxes included.
                // Returning TRUE moves on to the thread's next window.
                if (lstrcmpW(name, L"#32770") != 0 || !IsWindowVisible(hwnd)) return TRUE;
                owner = GetWindow(hwnd, GW_OWNER);
                ownerEnabled = IsWindowEnabled(owner) != FALSE;
                seen = true;
                // The OK command is posted, not sent, so the box closes from its own loop after
                // this enumeration has finished.
                PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
                return FALSE;
            },
            0);
    }
};

}  // namespace

TEST_F(MainWindow, MessageBoxesBelongToTheWindowTheUserWorksIn) {
    form->Show();
    // The wait window is the tempting wrong owner: it is in front, but it goes away by itself, so
    // the box has to belong to the main window.
    waitWindow.ShowWaiting();   // in front, as during a walk
    WinPrompts boxes;
    // ShowError does not return until the box is closed, so the check must come from a timer,
    // which the box's own message loop serves.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, BoxWatch::Tick);
    boxes.ShowError("Essai");
    KillTimer(nullptr, timer);
    waitWindow.Hide();
    EXPECT_TRUE(BoxWatch::seen);
    EXPECT_EQ(BoxWatch::owner, form->hwnd());
    EXPECT_FALSE(BoxWatch::ownerEnabled);   // no second "Ouvrir" under the box
    // The main window is disabled only as long as the box is up; left disabled, it would take no
    // more input.
    EXPECT_TRUE(IsWindowEnabled(form->hwnd()));

    // With a modal dialog in front, the dialog.
    HWND userWindow = nullptr;
    // Only a lambda without captures converts to a timer procedure, so the dialog and the place
    // for the answer reach it through statics.
    static TForm6* dialog = &folderTypeDialog;
    static HWND* seenUserWindow = &userWindow;
    const UINT_PTR again = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        *seenUserWindow = Window::UserWindow();
        // Setting the result is what ends ShowModal, with no button pressed.
        dialog->modalResult = ModalResult::Cancel;
    });
    folderTypeDialog.ShowModal(form->hwnd());
    KillTimer(nullptr, again);
    EXPECT_EQ(userWindow, folderTypeDialog.hwnd());
    EXPECT_EQ(Window::UserWindow(), form->hwnd());
    Close();
}

TEST_F(MainWindow, TheFtpPasswordIsShownAsStars) {
    // An ordinary edit control answers 0 here, so the star also proves that the field hides its
    // text.
    EXPECT_EQ(SendMessageW(ftpChooser.Edit2.hwnd(), EM_GETPASSWORDCHAR, 0, 0), L'*');
}

// Beyond the fixed window: a sizing border and a maximise box; the listing text grows with the
// window, the panel above keeps every control where it was, at the same default size.
TEST_F(MainWindow, TheListingTextGrowsWithTheWindowAndThePanelStaysAsItWas) {
    form->Show();
    RECT client;
    GetClientRect(form->hwnd(), &client);
    EXPECT_EQ(client.right, Scale(702));
    EXPECT_EQ(client.bottom, Scale(529));
    std::vector<HWND> panel;
    // The radio buttons are windows of their own inside the group, so the group's handle alone
    // would not show that they stayed in place.
    for (int i = 0; i < 4; ++i) panel.push_back(form->RadioGroup1.Item(i));
    for (Control* c : std::initializer_list<Control*>{&form->RadioGroup1, &form->Button1, &form->Button4, &form->Button7, &form->GroupBox1,
                                                      &form->Label1, &form->Edit1, &form->Label2, &form->Edit2, &form->Button2, &form->CheckBox4,
                                                      &form->CheckBox1, &form->CheckBox3, &form->CheckBox2, &form->Button3, &form->Button5,
                                                      &form->Button6, &form->Button8})
        panel.push_back(c->hwnd());
    // Button8 is checked against fixed coordinates, 75 by 25 before scaling, so a panel that had
    // moved as a whole before any resizing would be noticed too.
    EXPECT_TRUE(SamePlace(PlaceInWindow(form->hwnd(), form->Button8.hwnd()), RECT{Scale(424), Scale(141), Scale(499), Scale(166)}));
    ExpectTextGrowsAndTheRestStays(form->hwnd(), form->Memo1.hwnd(), 176, panel);
    Close();
}

// A folder named on the command line: the window shows first, then the folder is listed under the
// wait window, which "Annuler" stops as it stops the Open command's listing.
TEST_F(MainWindow, TheStartUpListingShowsTheWindowThenTheWaitWindow) {
    tree.Write("a.txt", "");
    tree.Write("b.txt", "");
    bool seen = false, windowShown = false, waitShown = false;
    atPump = [&](int) {
        // Only the first pump call counts: both windows must already be visible when the walk
        // begins, not just by its end.
        if (seen) return;
        seen = true;
        windowShown = IsWindowVisible(form->hwnd()) != FALSE;
        waitShown = waitWindow.Visible();
    };
    form->FormShow({tree.path()});
    EXPECT_TRUE(windowShown);
    EXPECT_TRUE(waitShown);
    EXPECT_FALSE(waitWindow.Visible());
    StringList shown = SplitTextLines(Memo());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (StringList{tree / "a.txt", tree / "b.txt"}));
    EXPECT_TRUE(prompts.messages.empty());
    Close();

    MakeForm();
    atPump = [&](int) {
        // Button7 is clicked once the wait window is up, and not again when the request has been
        // made, although pump calls may still follow.
        if (waitWindow.Visible() && !form->CancelRequested()) form->Button7.Click();
    };
    form->FormShow({tree.path()});
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"information: Listage annulé !"});
    EXPECT_EQ(Memo(), "");
    EXPECT_FALSE(waitWindow.Visible());
    Close();
}

// The window's place and size, when the user changed them, come back at the next start from a
// fifth line of params.conf; untouched, the file keeps its four lines.
TEST_F(MainWindow, TheWindowsPlaceComesBackWhenTheUserChangedIt) {
    form->FormShow({});
    form->Show();
    // The default place is kept for two uses: the changed size is computed from it, and the last
    // part expects the window back there.
    RECT start;
    GetWindowRect(form->hwnd(), &start);
    Close();
    EXPECT_EQ(ReadFileBytes(config / "params.conf"), "0\r\nNo Dates\r\nExtensions\r\nwindows\r\n");

    MakeForm();
    form->FormShow({});
    form->Show();
    // Both sizes differ from the default, so the restored window cannot match by chance.
    const int width = start.right - start.left + 100, height = start.bottom - start.top + 50;
    SetWindowPos(form->hwnd(), nullptr, 30, 20, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    Close();
    // The fifth line holds left, top, width and height, in that order, after the word "Window".
    EXPECT_EQ(ReadFileBytes(config / "params.conf"), "0\r\nNo Dates\r\nExtensions\r\nwindows\r\nWindow 30 20 " +
                                                         std::to_string(width) + " " + std::to_string(height) + "\r\n");
    MakeForm();
    form->FormShow({});
    form->Show();
    RECT again;
    GetWindowRect(form->hwnd(), &again);
    EXPECT_EQ(again.left, 30);
    EXPECT_EQ(again.top, 20);
    EXPECT_EQ(again.right - again.left, width);
    // The window is now closed while maximised, on top of a place the user had already changed.
    ShowWindow(form->hwnd(), SW_MAXIMIZE);
    Close();

    MakeForm();
    form->FormShow({});
    form->Show();
    // Both facts survive the restart: the window opens maximised, and restoring it gives the
    // earlier left edge of 30, not that of the maximised window.
    EXPECT_TRUE(IsZoomed(form->hwnd()));
    ShowWindow(form->hwnd(), SW_RESTORE);
    GetWindowRect(form->hwnd(), &again);
    EXPECT_EQ(again.left, 30);
    Close();

    // A place off every screen (a monitor gone) is not taken.
    config.Write("params.conf", "0\r\nNo Dates\r\nExtensions\r\nwindows\r\nWindow -30000 -30000 800 600\r\n");
    MakeForm();
    form->FormShow({});
    GetWindowRect(form->hwnd(), &again);
    // The default place is used instead, since a window at -30000 could not be reached with the
    // mouse.
    EXPECT_EQ(again.left, start.left);
    EXPECT_EQ(again.top, start.top);
    Close();
    // The refused place is not carried along: the window counts as untouched and the file is back
    // to four lines.
    EXPECT_EQ(ReadFileBytes(config / "params.conf"), "0\r\nNo Dates\r\nExtensions\r\nwindows\r\n");
}
