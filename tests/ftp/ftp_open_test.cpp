// The FTP folder chooser and the FTP branch of Open against a real server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "ftp/certificate_dialog_win.h"
#include "support/cli_run.h"
#include "support/ftp_server.h"
#include "support/main_window_fixture.h"
#include "support/tls_test_certificates.h"
#include "win/files.h"

namespace {

struct FtpOpen : MainWindow {
    TempFolder served;

    void SetUp() override {
        MainWindow::SetUp();
        served.Write("pub\\img\\a.png", "png");
        served.Write("pub\\readme.txt", "lisez-moi");
        served.Write("Mes documents\\été 2024.txt", "");
        served.MakeFolder("vide");
        ftpChooser.IdFTP1.timeoutMs = 10000;
    }

    void FillSettings(const TestFtpServer& server) {
        ftpChooser.Edit1.SetText(TestFtpUser);
        ftpChooser.Edit2.SetText(TestFtpPassword);
        ftpChooser.Edit3.SetText(server.host());
        ftpChooser.Edit4.SetText(std::to_string(server.port()));
    }

    int ItemNamed(const std::string& name) {
        for (int i = 0; i < ftpChooser.ListView1.Count(); ++i)
            if (ftpChooser.ListView1.ItemText(i) == name) return i;
        return -1;
    }

    std::set<std::string> Items() {
        std::set<std::string> items;
        for (int i = 0; i < ftpChooser.ListView1.Count(); ++i) items.insert(ftpChooser.ListView1.ItemText(i));
        return items;
    }

    // Open, type FTP, and in the chooser what `choose` does, then "Lister ce dossier".
    void OpenFtpChoosing(std::function<void()> choose) {
        prompts.dialogAnswers.push_back([](Window& w) {
            auto& d = static_cast<TForm6&>(w);
            d.RadioGroup1.ClickItem(1);
            d.Button1.Click();
        });
        prompts.dialogAnswers.push_back([this, choose](Window&) {
            choose();
            ftpChooser.Button2.Click();
        });
        form->Button1.Click();
    }

    // Open, type FTP, and in the chooser: connect, select folder (empty: none), "Lister ce dossier".
    void OpenFtp(const TestFtpServer& server, const std::string& folder) {
        OpenFtpChoosing([this, &server, folder] {
            FillSettings(server);
            ftpChooser.Button1Click();
            if (!folder.empty()) ftpChooser.ListView1.Select(ItemNamed(folder));
        });
    }

    // Selects the item and double-clicks it.
    void OpenItem(const std::string& name) {
        ftpChooser.ListView1.Select(ItemNamed(name));
        ftpChooser.ListView1DblClick();
    }
};

TEST_F(FtpOpen, TheChooserBrowsesTheServerAndKeepsItsSettingsWithoutThePassword) {
    TestFtpServer server(PyftpdlibServer(served.path()));
    ftpChooser.FormShow();
    FillSettings(server);
    ftpChooser.Button1Click();
    EXPECT_EQ(Items(), (std::set<std::string>{"pub", "Mes documents", "vide"}));
    EXPECT_EQ(ftpChooser.ListView1.ItemImage(ItemNamed("pub")), 0);
    EXPECT_FALSE(ftpChooser.FtpDosStyle);

    // Selecting a folder names it; opening it lists it.
    ftpChooser.ListView1.Select(ItemNamed("Mes documents"));
    EXPECT_EQ(ftpChooser.ChosenFolder, "Mes documents");
    EXPECT_EQ(ftpChooser.Label5.Text(), "Mes documents");
    ftpChooser.ListView1.Select(ItemNamed("pub"));
    ftpChooser.ListView1DblClick();
    EXPECT_EQ(ftpChooser.ChooserPath(), "pub");
    EXPECT_EQ(Items(), (std::set<std::string>{"..", "img", "readme.txt"}));   // the way up, which pyftpdlib does not list
    EXPECT_EQ(ftpChooser.ListView1.ItemImage(ItemNamed("readme.txt")), 1);

    // A file keeps the folder; a double-click on it does nothing.
    ftpChooser.ListView1.Select(ItemNamed("img"));
    EXPECT_EQ(ftpChooser.ChosenFolder, "pub\\img");
    ftpChooser.ListView1.Select(ItemNamed("readme.txt"));
    ftpChooser.ListView1DblClick();
    EXPECT_EQ(ftpChooser.ChosenFolder, "pub\\img");
    EXPECT_EQ(ftpChooser.ChooserPath(), "pub");

    ftpChooser.FormClose();
    EXPECT_FALSE(ftpChooser.IdFTP1.IsConnected());
    const std::string params = ReadFileBytes(config / "FTP Params.txt").value_or("");
    EXPECT_EQ(params, std::string(TestFtpUser) + "\r\nPASSIVE\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\nNO TLS\r\n1\r\n");
    EXPECT_EQ(ftpChooser.Memo1.Text().find(TestFtpPassword), std::string::npos);
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(FtpOpen, AFolderBelowTheLoginFolderIsWalkedRenderedAndReported) {
    TestFtpServer server(PyftpdlibServer(served.path()));
    OpenFtp(server, "pub");
    EXPECT_EQ(WalkCommands(server),
              (std::vector<std::string>{"CWD pub", "LIST", "CWD img", "LIST", "CWD ..", "CWD .."}));
    StringList paths = state.FilePaths;
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (StringList{"pub\\img\\a.png", "pub\\readme.txt"}));
    EXPECT_EQ(state.FileDates.size(), 2u);
    EXPECT_TRUE(state.FileDigests.empty());
    EXPECT_EQ(form->Caption(), "Varnolet - 127.0.0.1\\pub");
    EXPECT_FALSE(ftpChooser.IdFTP1.IsConnected());
    EXPECT_FALSE(waitWindow.Visible());
    EXPECT_TRUE(prompts.messages.empty());

    form->RadioGroup1.SetItemIndex(RelativePath);
    StringList shown = SplitTextLines(Memo());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (StringList{"\\img\\a.png", "\\readme.txt"}));   // below a named FTP folder

    prompts.saveAnswers.push_back(tree / "ftp.rap");
    form->Button5.Click();
    const StringList report = SplitTextLines(TextFromFileBytes(ReadFileBytes(tree / "ftp.rap").value_or("")));
    ASSERT_EQ(report.size(), 3u);
    EXPECT_TRUE(report[0].starts_with("127.0.0.1\\pub - ")) << report[0];
    EXPECT_TRUE(prompts.lastSaveQuestion.suggestedName.starts_with("127.0.0.1_pub - "));
}

TEST_F(FtpOpen, TheLoginFolderGivesBareNames) {
    TestFtpServer server(PyftpdlibServer(served.path()));
    OpenFtp(server, "");
    EXPECT_EQ(form->Caption(), "Varnolet - 127.0.0.1");
    StringList paths = state.FilePaths;
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (StringList{"Mes documents\\été 2024.txt", "pub\\img\\a.png", "pub\\readme.txt"}));
}

TEST_F(FtpOpen, AWindowsServerIsReadWithTheDosLayout) {
    for (FtpLayout layout : {FtpLayout::Dos, FtpLayout::Dos24}) {
        TestFtpServer server(PyftpdlibServer(served.path(), layout));
        OpenFtp(server, "pub");
        EXPECT_TRUE(ftpChooser.FtpDosStyle);
        StringList paths = state.FilePaths;
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, (StringList{"pub\\img\\a.png", "pub\\readme.txt"}));
        ASSERT_EQ(state.FileDates.size(), 2u);
        EXPECT_TRUE(state.FileDates[0].ends_with("mn 0s")) << state.FileDates[0];
    }
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(FtpOpen, ACancelLetsTheWalkEndAndRendersNothing) {
    TestFtpServer server(PyftpdlibServer(served.path()));
    atPump = [this](int n) {
        if (n == 3) form->Button7.Click();
    };
    OpenFtp(server, "pub");
    EXPECT_EQ(state.FilePaths.size(), 2u);
    EXPECT_EQ(Memo(), "");
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"information: Listage annulé !"});
}

// With several connections, Cancel stops the walk (every connection closed) and nothing is rendered.
TEST_F(FtpOpen, ACancelStopsAWalkOnSeveralConnections) {
    for (int i = 0; i < 30; ++i) served.Write("beaucoup\\dossier " + std::to_string(i) + "\\f.txt", "");
    TestFtpServer server(PyftpdlibServer(served.path()));
    atPump = [this](int) {
        if (state.FilePaths.size() == 3 && !form->CancelRequested()) form->Button7.Click();
    };
    OpenFtpChoosing([this, &server] {
        FillSettings(server);
        ftpChooser.Edit5.SetText("4");
        ftpChooser.Button1Click();
    });
    EXPECT_EQ(ftpChooser.Connections, 4);
    EXPECT_TRUE(form->CancelRequested());
    EXPECT_EQ(state.FilePaths.size(), 3u);
    EXPECT_EQ(Memo(), "");
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"information: Listage annulé !"});
    EXPECT_FALSE(waitWindow.Visible());
    server.Stop();
    const std::vector<std::string> commands = server.Commands();
    const auto count = [&](const std::string& verb) { return std::count(commands.begin(), commands.end(), verb); };
    // The chooser's connection, then those of the walk: as many as had opened when the cancel came
    // (the walk opens no more after it), each one closed.
    EXPECT_GE(count("SYST"), 1 + 1);
    EXPECT_LE(count("SYST"), 1 + 4);
    EXPECT_EQ(count("QUIT"), count("SYST"));
}

// Twenty listings on eight connections of a tree of 331 folders, each cancelled at another point
// of its walk (before any file, or after k files): none shows anything of its walk, and the
// listing that follows them runs to its end and is, byte for byte, what the batch front end writes
// of that folder with the same options.
TEST_F(FtpOpen, ListingsCancelledOnEightConnectionsShowNothingAndTheNextOneIsTheBatchListing) {
    constexpr std::size_t Files = 330;
    for (int i = 0; i < 30; ++i) {
        const std::string folder = "arbre\\dossier " + std::to_string(i);
        served.Write(folder + "\\f.txt", std::string(static_cast<std::size_t>(i), 'x'));
        for (int j = 0; j < 10; ++j) served.Write(folder + "\\sous " + std::to_string(j) + "\\g.txt", "");
    }
    TestFtpServer server(PyftpdlibServer(served.path()));
    form->CheckBox1.Click();   // the dates, as --dates
    const auto listTree = [&] {
        OpenFtpChoosing([this, &server] {
            FillSettings(server);
            ftpChooser.Edit5.SetText("8");
            ftpChooser.Button1Click();
            ftpChooser.ListView1.Select(ItemNamed("arbre"));
        });
    };

    for (std::size_t round = 0; round < 20; ++round) {
        const std::size_t cancelAt = round * 47 % 300;   // files found when "Annuler" is pressed: 0, 47, 94, ...
        SCOPED_TRACE("annulé après " + std::to_string(cancelAt) + " fichiers");
        // The files of the walk before are kept until this walk's first connection has logged in:
        // without them, the count below is this walk's alone.
        state.ClearFiles();
        prompts.messages.clear();
        atPump = [this, cancelAt](int) {
            if (state.FilePaths.size() >= cancelAt && !form->CancelRequested()) form->Button7.Click();
        };
        listTree();
        EXPECT_TRUE(form->CancelRequested());
        EXPECT_LT(state.FilePaths.size(), Files);   // the walk stopped on the way
        EXPECT_EQ(Memo(), "");
        EXPECT_EQ(prompts.messages, std::vector<std::string>{"information: Listage annulé !"});
        EXPECT_FALSE(waitWindow.Visible());
    }

    atPump = nullptr;
    prompts.messages.clear();
    listTree();
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
    EXPECT_EQ(state.FilePaths.size(), Files);
    prompts.saveAnswers.push_back(tree / "fenêtre.txt");
    form->Button3.Click();
    const TempFolder scratch;
    const std::string url = "ftp://" + std::string(TestFtpUser) + "@" + server.host() + ":" + std::to_string(server.port()) + "/arbre";
    const CliRun batch = RunCli(scratch, {"--liste", url, "--connexions", "8", "--dates", "--sans-tls", "--sortie", tree / "batch.txt"},
                                CliPassword{TestFtpPassword});
    EXPECT_EQ(batch.exitCode, 0u) << batch.err;
    const std::string listed = ReadAll(tree / "batch.txt");
    EXPECT_EQ(SplitTextLines(TextFromFileBytes(listed)).size(), Files);
    EXPECT_EQ(ReadAll(tree / "fenêtre.txt"), listed);
}

// The listing's own connection fails after the chooser browsed (a wrong password, the server gone):
// the local listing shown before stays, and the caption, its lines and a report go on describing
// that folder, not the FTP folder picked.
TEST_F(FtpOpen, AFailedConnectionOfTheListingLeavesTheListingShownAndWhatDescribesIt) {
    TestFtpServer server(PyftpdlibServer(served.path()));
    tree.Write("Documents\\local.txt", "");
    tree.Write("racine.txt", "");
    Open(tree.path());
    form->RadioGroup1.SetItemIndex(RelativePath);
    const StringList before = state.FilePaths;
    const std::string caption = form->Caption(), text = Memo();
    prompts.saveAnswers.push_back(tree / "avant.rap");
    form->Button5.Click();
    const StringList reportBefore = SplitTextLines(TextFromFileBytes(ReadFileBytes(tree / "avant.rap").value_or("")));
    ASSERT_EQ(reportBefore.size(), 3u);

    const struct {
        const char* what;
        std::function<void(FtpSettings&)> spoil;
    } cases[] = {
        {"mot de passe refusé", [](FtpSettings& s) { s.password = "faux"; }},   // as if the server changed it meanwhile
        {"serveur disparu", [](FtpSettings& s) { s.port = 1; }},                  // nothing listens there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.messages.clear();
        OpenFtpChoosing([&] {
            FillSettings(server);
            ftpChooser.Button1Click();
            OpenItem("Mes documents");
            c.spoil(ftpChooser.IdFTP1.settings);
        });
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_TRUE(prompts.messages[0].starts_with("erreur: ")) << prompts.messages[0];
        EXPECT_EQ(state.FilePaths, before);
        EXPECT_FALSE(state.IsFtp);
        EXPECT_EQ(state.FolderPath, tree.path());
        EXPECT_EQ(form->Caption(), caption);
        EXPECT_EQ(Memo(), text);
        form->RadioGroup1.SetItemIndex(FullPath);
        form->RadioGroup1.SetItemIndex(RelativePath);
        EXPECT_EQ(Memo(), text);   // the paths are still cut by the local folder's length

        prompts.saveAnswers.push_back(tree / "après.rap");
        form->Button5.Click();
        const StringList report = SplitTextLines(TextFromFileBytes(ReadFileBytes(tree / "après.rap").value_or("")));
        ASSERT_EQ(report.size(), 3u);
        EXPECT_EQ(report[0].substr(0, report[0].find(" - ")), reportBefore[0].substr(0, reportBefore[0].find(" - ")));
        EXPECT_EQ(StringList(report.begin() + 1, report.end()), StringList(reportBefore.begin() + 1, reportBefore.end()));
    }
    StringList shown = SplitTextLines(text);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (StringList{"Documents\\local.txt", "racine.txt"}));
}

// Below the login folder the way up comes first, also from a server that lists no "..";
// "Lister ce dossier" waits for a connection that succeeded.
TEST_F(FtpOpen, TheWayUpComesFirstBelowTheLoginFolder) {
    TestFtpServer server(PyftpdlibServer(served.path()));
    ftpChooser.FormShow();
    EXPECT_FALSE(ftpChooser.Button2.Enabled());
    FillSettings(server);
    ftpChooser.Button1Click();
    EXPECT_TRUE(ftpChooser.Button2.Enabled());
    EXPECT_EQ(ItemNamed(".."), -1);   // nothing above the login folder
    OpenItem("pub");
    OpenItem("img");
    EXPECT_EQ(ftpChooser.ListView1.ItemText(0), "..");
    EXPECT_EQ(ftpChooser.ListView1.ItemImage(0), 0);
    EXPECT_EQ(Items(), (std::set<std::string>{"..", "a.png"}));
    ftpChooser.ListView1.Select(0);
    EXPECT_EQ(ftpChooser.ChosenFolder, "pub");
    ftpChooser.ListView1DblClick();
    EXPECT_EQ(ftpChooser.ChooserPath(), "pub");
    EXPECT_EQ(Items(), (std::set<std::string>{"..", "img", "readme.txt"}));
    OpenItem("..");
    EXPECT_EQ(ftpChooser.ChooserPath(), "");
    EXPECT_EQ(Items(), (std::set<std::string>{"pub", "Mes documents", "vide"}));
    const std::vector<std::string> all = server.Commands();
    EXPECT_EQ(std::count(all.begin(), all.end(), "CWD .."), 2);
    ftpChooser.FormClose();
    EXPECT_TRUE(prompts.messages.empty());
}

// After a connection that failed, the list of the previous one is gone, the log says why in
// French, and "Lister ce dossier" waits for a connection that succeeds.
TEST_F(FtpOpen, AFailedConnectionEmptiesTheListAndSaysWhy) {
    TestFtpServer server(PyftpdlibServer(served.path()));
    ftpChooser.FormShow();
    FillSettings(server);
    ftpChooser.Button1Click();
    ASSERT_EQ(ftpChooser.ListView1.Count(), 3);
    ftpChooser.Edit2.SetText("faux");
    ftpChooser.Button1Click();
    EXPECT_EQ(ftpChooser.ListView1.Count(), 0);
    EXPECT_EQ(SplitTextLines(ftpChooser.Memo1.Text()).back(), "Connexion refusée par le serveur\u00A0: Authentication failed.");
    EXPECT_FALSE(ftpChooser.Button2.Enabled());
    ftpChooser.Edit2.SetText(TestFtpPassword);
    ftpChooser.Button1Click();
    EXPECT_EQ(ftpChooser.ListView1.Count(), 3);
    EXPECT_TRUE(ftpChooser.Button2.Enabled());
    ftpChooser.FormClose();
}

// Enter on a folder of the list opens it, as a double-click does; on a file it lists the folder
// shown ("Lister ce dossier", the default button while the list has the focus).
TEST_F(FtpOpen, EnterInTheListOpensAFolderOrListsTheFolder) {
    TestFtpServer server(PyftpdlibServer(served.path()));
    ftpChooser.FormShow();
    FillSettings(server);
    ftpChooser.Button1Click();
    ftpChooser.Show();
    SetForegroundWindow(ftpChooser.hwnd());
    SetFocus(ftpChooser.ListView1.hwnd());
    const auto pressEnter = [] {
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(GetFocus(), WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001u));
        RunPendingMessages();
    };
    ftpChooser.ListView1.Select(ItemNamed("pub"));
    ftpChooser.modalResult = ModalResult::None;
    pressEnter();
    EXPECT_EQ(ftpChooser.ChooserPath(), "pub");
    EXPECT_EQ(Items(), (std::set<std::string>{"..", "img", "readme.txt"}));
    EXPECT_EQ(ftpChooser.modalResult, ModalResult::None);
    EXPECT_EQ(GetFocus(), ftpChooser.ListView1.hwnd());
    EXPECT_EQ(GetWindowLongW(ftpChooser.Button2.hwnd(), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);

    ftpChooser.ListView1.Select(ItemNamed("readme.txt"));
    pressEnter();
    EXPECT_EQ(ftpChooser.ChooserPath(), "pub");
    EXPECT_EQ(ftpChooser.modalResult, ModalResult::OK);
    ftpChooser.Hide();
    ftpChooser.FormClose();
}

// On a server whose names travel in Windows-1252, the chooser opens an accented folder by the
// bytes of its listing, and the Open command's walk, on a connection of its own, reaches the folder
// picked by its name again.
TEST_F(FtpOpen, AnAccentedFolderOfAWindows1252ServerIsPickedAndWalked) {
    served.Write("archives\\Été 2008\\Noël\\sapin.jpg", "jpg");
    served.Write("archives\\Été 2008\\programme.txt", "");
    TestFtpServer server(WithCp1252Names(PyftpdlibServer(served.path())));
    OpenFtpChoosing([&] {
        FillSettings(server);
        ftpChooser.Button1Click();
        OpenItem("archives");
        EXPECT_EQ(Items(), (std::set<std::string>{"..", "Été 2008"}));
        OpenItem("Été 2008");
        EXPECT_EQ(Items(), (std::set<std::string>{"..", "Noël", "programme.txt"}));
        EXPECT_EQ(ftpChooser.Label5.Text(), "archives\\Été 2008");
    });
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages[0];
    EXPECT_EQ(WalkCommands(server), (std::vector<std::string>{"CWD archives", "LIST", "CWD \xC9t\xE9 2008", "LIST",
                                                              "CWD No\xEBl", "LIST", "CWD ..", "CWD .."}));
    StringList paths = state.FilePaths;
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (StringList{"archives\\Été 2008\\Noël\\sapin.jpg", "archives\\Été 2008\\programme.txt"}));
    EXPECT_EQ(form->Caption(), "Varnolet - 127.0.0.1\\Été 2008");
    const std::vector<std::string> all = server.Commands();
    EXPECT_EQ(std::count(all.begin(), all.end(), "CWD \xC9t\xE9 2008"), 2);   // the chooser's and the walk's
}

// One listing with names in UTF-8 and in Windows-1252: the chooser shows each right and opens
// each, and the walk reaches each.
TEST_F(FtpOpen, NamesInBothEncodingsInOneListingAreShownRightAndReached) {
    TestFtpServer server(ScriptedFtpServer("mixed-names"));
    OpenFtpChoosing([&] {
        FillSettings(server);
        ftpChooser.Button1Click();
        EXPECT_EQ(Items(), (std::set<std::string>{"Été", "Noël", "café.txt", "déjà.txt"}));
        OpenItem("Noël");
        EXPECT_EQ(Items(), (std::set<std::string>{"..", "naïve.txt"}));
        OpenItem("..");
        OpenItem("Été");
        EXPECT_EQ(Items(), (std::set<std::string>{"..", "résumé.txt"}));
        OpenItem("..");
        EXPECT_EQ(ftpChooser.ChosenFolder, "");
    });
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages[0];
    EXPECT_EQ(state.FilePaths, (StringList{"Été\\résumé.txt", "Noël\\naïve.txt", "café.txt", "déjà.txt"}));
    EXPECT_EQ(WalkCommands(server), (std::vector<std::string>{"LIST", "CWD \xC3\x89t\xC3\xA9", "LIST", "CWD ..",
                                                              "CWD No\xEBl", "LIST", "CWD .."}));
}

// While the chooser connects or lists, its buttons and its list are disabled; they come back
// after, also after a failure.
TEST_F(FtpOpen, TheChoosersCommandsAreDisabledWhileItWorks) {
    TestFtpServer server(PyftpdlibServer(served.path()));
    TestFtpServer hangingUp(ScriptedFtpServer("hangup"));   // closes the connection at SYST
    TestFtpServer closing(ScriptedFtpServer("closing"));     // answers CWD with 421
    Control* const commands[] = {&ftpChooser.Button1, &ftpChooser.Button2, &ftpChooser.Button3, &ftpChooser.ListView1};
    std::vector<bool> enabledWhileBusy;
    ftpChooser.IdFTP1.onStatus = [&](const std::string&) {
        for (Control* control : commands) enabledWhileBusy.push_back(control->Enabled());
    };
    const struct {
        const char* what;
        const TestFtpServer& server;
        std::function<void()> act;
        bool statusesWhileBusy = true;   // a refused CWD tells no status: only the way back is seen
    } cases[] = {
        {"Connecter", server, [&] { ftpChooser.Button1Click(); }},
        {"Lister ce dossier sans connexion", server, [&] { ftpChooser.Button2Click(); }},
        {"connexion qui échoue", hangingUp, [&] { ftpChooser.Button1Click(); }},
        {"ouverture d'un dossier", server,
         [&] {
             ftpChooser.Button1Click();
             enabledWhileBusy.clear();
             OpenItem("pub");
         }},
        {"ouverture refusée", closing,
         [&] {
             ftpChooser.Button1Click();
             enabledWhileBusy.clear();
             EXPECT_THROW(OpenItem("dossier"), FtpError);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ftpChooser.FormShow();
        FillSettings(c.server);
        enabledWhileBusy.clear();
        c.act();
        EXPECT_EQ(!enabledWhileBusy.empty(), c.statusesWhileBusy);
        EXPECT_EQ(std::count(enabledWhileBusy.begin(), enabledWhileBusy.end(), true), 0);
        // "Lister ce dossier" stays disabled after a connection that failed.
        for (Control* control : commands)
            EXPECT_EQ(control->Enabled(), control != &ftpChooser.Button2 || c.server.port() != hangingUp.port());
        ftpChooser.FormClose();
    }
}

}  // namespace

namespace {

// Over TLS, the certificate the user trusted in the chooser is the one the listing's own
// connection meets: it is not asked about again.
TEST_F(FtpOpen, TheListingOverTlsTrustsTheCertificateTrustedInTheChooser) {
    TestFtpServer server(WithTls(PyftpdlibServer(served.path()), "self-signed"));
    OpenFtpChoosing([&] {
        FillSettings(server);
        ftpChooser.CheckBox2.SetChecked(true);
        prompts.dialogAnswers.push_back([](Window& dialog) { dynamic_cast<CertificateDialog&>(dialog).Button1.Click(); });
        ftpChooser.Button1Click();
        ftpChooser.ListView1.Select(ItemNamed("pub"));
    });
    EXPECT_EQ(prompts.shownDialogs.size(), 3u);   // folder type, chooser, certificate
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
    StringList paths = state.FilePaths;
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (StringList{"pub\\img\\a.png", "pub\\readme.txt"}));
    const std::vector<std::string> all = server.Commands();
    EXPECT_EQ(std::count(all.begin(), all.end(), "PROT P"), 2);   // the chooser's connection and the listing's
}

}  // namespace
