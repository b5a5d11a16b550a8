// The local folder dialog in-process: the shell's tree on the test display, opened level by level.
#include "ui/folder_dialog_win.h"

#include <gtest/gtest.h>

#include "support/scripted_prompts.h"
#include "support/temp_folder.h"

namespace {

// Declaration order matters here: the dialog is built on prompts and destroyed before it, and tree
// refers to a control inside the dialog, so it comes last.
struct FolderDialog : ::testing::Test {
    ScriptedPrompts prompts;
    TForm2 dialog{prompts};
    ShellTree& tree = dialog.ShellTreeView1;

    // The item of this text among the children of parent, or null.
    HTREEITEM ChildNamed(HTREEITEM parent, const std::string& text) {
        for (HTREEITEM child : tree.Children(parent))
            if (tree.ItemText(child) == text) return child;
        return nullptr;
    }
};

TEST_F(FolderDialog, StartsWithTheDesktopOpenAndReadsDeeperLevelsOnlyWhenOpened) {
    ASSERT_NE(tree.Root(), nullptr);
    EXPECT_EQ(tree.Children(TVI_ROOT), std::vector<HTREEITEM>{tree.Root()}) << "the desktop alone at the top";
    const std::vector<HTREEITEM> top = tree.Children(tree.Root());
    ASSERT_FALSE(top.empty());
    // An item that has not been opened must have no children in the control yet; a child here
    // means a level was read ahead of its opening.
    for (HTREEITEM item : top) EXPECT_TRUE(tree.Children(item).empty()) << tree.ItemText(item) << " read too early";

    // One of them, the computer, holds the drives once opened.
    bool driveFound = false;
    // Each item is opened in turn because the computer's name and position depend on the Windows
    // language; only the drive's "(C:)" is matched.
    for (HTREEITEM item : top) {
        tree.Expand(item);
        for (HTREEITEM child : tree.Children(item))
            driveFound = driveFound || tree.ItemText(child).find("(C:)") != std::string::npos;
    }
    EXPECT_TRUE(driveFound) << "no item of the desktop holds drive C:";
}

TEST_F(FolderDialog, SelectsAFolderByPathAndGivesItsFullPath) {
    TempFolder folder;
    folder.MakeFolder("Été 2024");
    const std::string deep = folder.MakeFolder("Été 2024\\photos");

    // Neither the temporary folder nor its subfolders have been opened before, so the selection
    // must read each level on its way down, accented name included.
    ASSERT_TRUE(dialog.SelectPath(deep));
    EXPECT_EQ(dialog.SelectedPath(), deep);
    EXPECT_EQ(tree.ItemText(tree.Selected()), "photos");

    // A folder without subfolders has no button left once it has been read.
    tree.Expand(tree.Selected());
    EXPECT_TRUE(tree.Children(tree.Selected()).empty());
}

TEST_F(FolderDialog, ADriveRootEndsWithItsSeparator) {
    ASSERT_TRUE(dialog.SelectPath("C:\\"));
    // The separator has to stay: to Windows, "C:" alone means the current directory of that drive,
    // not its root.
    EXPECT_EQ(dialog.SelectedPath(), "C:\\");
}

TEST_F(FolderDialog, AMissingFolderIsNotFoundAndTheSelectionStays) {
    TempFolder folder;
    ASSERT_TRUE(dialog.SelectPath(folder.path()));
    EXPECT_FALSE(dialog.SelectPath(folder / "absent"));
    EXPECT_EQ(dialog.SelectedPath(), folder.path());
}

TEST_F(FolderDialog, OkTakesTheSelectedFolderAndCancelLeavesTheFolderAlone) {
    TempFolder folder;
    dialog.ChosenFolder = "C:\\avant";
    ASSERT_TRUE(dialog.SelectPath(folder.path()));

    // Cancel goes first, while another folder is selected, so that copying the selection
    // regardless of the button would show.
    dialog.Button2.Click();
    EXPECT_EQ(dialog.modalResult, ModalResult::Cancel);
    EXPECT_EQ(dialog.ChosenFolder, "C:\\avant");

    // The buttons are clicked without ShowModal, so the Cancel of the previous click is cleared by
    // hand before OK is tried.
    dialog.modalResult = ModalResult::None;
    dialog.Button1.Click();
    EXPECT_EQ(dialog.modalResult, ModalResult::OK);
    EXPECT_EQ(dialog.ChosenFolder, folder.path());
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(FolderDialog, OkOnAnItemThatIsNoDiskFolderKeepsTheDialogOpen) {
    // The computer itself has no path on a disk.
    HTREEITEM noPath = nullptr;
    for (HTREEITEM item : tree.Children(tree.Root())) {
        // The message goes straight to the control because SelectPath needs a path, which the item
        // sought here lacks. The loop stops with that item still selected, ready for OK.
        SendMessageW(tree.hwnd(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        if (dialog.SelectedPath().empty()) {
            noPath = item;
            break;
        }
    }
    ASSERT_NE(noPath, nullptr);
    dialog.ChosenFolder = "C:\\avant";

    dialog.Button1.Click();
    // A result of None is what keeps a modal dialog open; the refusal shows only in the message.
    EXPECT_EQ(dialog.modalResult, ModalResult::None);
    EXPECT_EQ(dialog.ChosenFolder, "C:\\avant");
    EXPECT_EQ(prompts.messages,
              std::vector<std::string>{"erreur: Vous devez choisir un dossier d'un disque ou du réseau !"});
}

TEST_F(FolderDialog, ARightClickSelectsTheItemUnderTheMouse) {
    TempFolder folder;
    const std::string first = folder.MakeFolder("premier");
    const std::string second = folder.MakeFolder("second");
    ASSERT_TRUE(dialog.SelectPath(second));
    dialog.Show();
    // The selection is moved to the sibling, so that the click on "second" has something to
    // change.
    ASSERT_TRUE(dialog.SelectPath(first));
    HTREEITEM target = ChildNamed(TreeView_GetParent(tree.hwnd(), tree.Selected()), "second");
    ASSERT_NE(target, nullptr);

    RECT bounds{};
    // TRUE asks for the rectangle of the text alone, so its centre falls on the label. The call
    // fails for an item that is not visible, hence the assertion.
    ASSERT_TRUE(TreeView_GetItemRect(tree.hwnd(), target, &bounds, TRUE));
    EXPECT_TRUE(tree.SelectItemAt({(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2}));
    EXPECT_EQ(dialog.SelectedPath(), second);
    // A point 200 pixels past the end of the text hits no item: the call says so and the selection
    // stays.
    EXPECT_FALSE(tree.SelectItemAt({bounds.right + 200, bounds.top}));
    EXPECT_EQ(dialog.SelectedPath(), second);
    dialog.Hide();
}

}  // namespace
