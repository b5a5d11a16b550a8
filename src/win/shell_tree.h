// A tree of the shell's folders: the desktop on top, its folders below, each level read from the
// shell the first time it is opened. Items keep their shell identities (PIDLs); the tree never
// refreshes by itself.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <set>
#include <string>
#include <vector>

#include "win/handles.h"
#include "win/window.h"

class ShellTree : public Control {
public:
    ShellTree() = default;
    ~ShellTree() override;
    ShellTree(const ShellTree&) = delete;
    ShellTree& operator=(const ShellTree&) = delete;

    // Puts the desktop at the top of the tree and opens it; once the control exists.
    void Fill();

    // The file-system path of the selected item ("C:\" for a drive root), or empty text when
    // nothing is selected or the item is not a file-system folder.
    std::string SelectedPath() const;
    // Opens the tree down to a file-system folder and selects it; false when it cannot be found.
    bool SelectPath(const std::string& path);
    // Selects the item under this point of the tree's client area, as a right-click does.
    bool SelectItemAt(POINT point);

    HTREEITEM Root() const { return root_; }
    HTREEITEM Selected() const;
    std::vector<HTREEITEM> Children(HTREEITEM item) const;
    std::string ItemText(HTREEITEM item) const;
    void Expand(HTREEITEM item);

private:
    LRESULT OnNotify(const NMHDR& header) override;
    HTREEITEM AddItem(HTREEITEM parent, CoTaskMem<PIDLIST_ABSOLUTE> pidl, const std::wstring& name, bool hasSubfolders);
    void FillChildren(HTREEITEM item);
    PCIDLIST_ABSOLUTE PidlOf(HTREEITEM item) const;

    std::vector<CoTaskMem<PIDLIST_ABSOLUTE>> pidls_;   // freed with the tree
    std::set<HTREEITEM> filled_;
    HTREEITEM root_ = nullptr;
    bool comStarted_ = false;
};
