/*
 * Fills a tree-view control with the shell's folders, reading each level only when it is needed.
 * Fill starts COM and inserts the desktop; later an opening by the user, a call to Expand or the
 * walk of SelectPath leads to FillChildren, which reads a folder once and adds its subfolders
 * through AddItem. Each item carries a pointer to its absolute ID list, owned by pidls_, and that
 * list is what names, paths and deeper levels are derived from. Fill has to run after the
 * control's window exists and before any path is selected.
 */
#include "win/shell_tree.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "win/text_encoding.h"

namespace {

// Gives empty text when the shell has no name of this form, as for the file-system path of a
// virtual folder.
std::wstring NameOf(PCIDLIST_ABSOLUTE pidl, SIGDN form) {
    CoTaskMem<PWSTR> name;
    if (FAILED(SHGetNameFromIDList(pidl, form, name.Put())) || !name.Get()) return {};
    return name.Get();
}

// SHGFI_PIDL makes the shell read the first argument as an ID list, not a path. The result is an
// index into the system image list that Fill hands to the tree.
int IconOf(PCIDLIST_ABSOLUTE pidl, UINT flags) {
    SHFILEINFOW info{};
    SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &info, sizeof info,
                   SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | flags);
    return info.iIcon;
}

// The list belongs to the system and is shared, so it must not be destroyed here.
HIMAGELIST SystemSmallIcons() {
    SHFILEINFOW info{};
    return reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

ComPtr<IShellFolder> BindFolder(PCIDLIST_ABSOLUTE pidl) {
    ComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.Put()))) return {};
    // An empty ID list is the desktop itself: there is nothing to bind to below it, so its own
    // folder object is the answer.
    if (ILIsEmpty(pidl)) return desktop;
    ComPtr<IShellFolder> folder;
    desktop->BindToObject(pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(folder.Put()));
    return folder;
}

// One subfolder as the shell enumerates it, with its identity relative to its parent.
struct Subfolder {
    CoTaskMem<PITEMID_CHILD> child;
    bool hasSubfolders;
};

std::vector<Subfolder> SubfoldersOf(IShellFolder& folder, HWND owner) {
    std::vector<Subfolder> subfolders;
    ComPtr<IEnumIDList> enumerator;
    // S_FALSE is a success code that can come with no enumerator, so only S_OK will do.
    if (folder.EnumObjects(owner, SHCONTF_FOLDERS, enumerator.Put()) != S_OK || !enumerator) return subfolders;
    for (;;) {
        CoTaskMem<PITEMID_CHILD> child;
        if (enumerator->Next(1, child.Put(), nullptr) != S_OK) break;
        // The mask goes in as the questions asked and comes back as the answers.
        SFGAOF attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
        PCUITEMID_CHILD children[] = {child.Get()};
        if (FAILED(folder.GetAttributesOf(1, children, &attributes)) || !(attributes & SFGAO_FOLDER)) continue;
        subfolders.push_back({std::move(child), (attributes & SFGAO_HASSUBFOLDER) != 0});
    }
    // The shell's own order, as its windows show it.
    std::stable_sort(subfolders.begin(), subfolders.end(), [&folder](const Subfolder& a, const Subfolder& b) {
        // CompareIDs puts a signed order in the low 16 bits of its result: 0xFFFF reads as 65535
        // until the cast to short makes it -1, "a before b".
        return static_cast<short>(HRESULT_CODE(folder.CompareIDs(0, a.child.Get(), b.child.Get()))) < 0;
    });
    return subfolders;
}

// Shows the hourglass for as long as the shell is read.
class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }

private:
    HCURSOR previous_;
};

}  // namespace

ShellTree::~ShellTree() {
    // The order matters: the window goes first because its items point into pidls_, and the lists
    // are freed before COM is closed.
    if (hwnd_) DestroyWindow(hwnd_);
    pidls_.clear();
    if (comStarted_) CoUninitialize();
}

void ShellTree::Fill() {
    // S_FALSE, COM already started on this thread, counts as success and also needs its
    // CoUninitialize. A refusal because of another threading mode must not be balanced, hence the
    // flag.
    comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    SendMessageW(hwnd_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(SystemSmallIcons()));
    CoTaskMem<PIDLIST_ABSOLUTE> desktop;
    if (FAILED(SHGetFolderLocation(nullptr, CSIDL_DESKTOP, nullptr, 0, desktop.Put()))) return;
    const std::wstring name = NameOf(desktop.Get(), SIGDN_NORMALDISPLAY);
    root_ = AddItem(TVI_ROOT, std::move(desktop), name, true);
    Expand(root_);
}

HTREEITEM ShellTree::AddItem(HTREEITEM parent, CoTaskMem<PIDLIST_ABSOLUTE> owned, const std::wstring& name,
                             bool hasSubfolders) {
    // Read before the move empties the owner. When the vector grows it moves the owners, not the
    // lists they point to, so the pointer stored in the item stays valid.
    const PIDLIST_ABSOLUTE pidl = owned.Get();
    pidls_.push_back(std::move(owned));
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<LPWSTR>(name.c_str());
    insert.item.lParam = reinterpret_cast<LPARAM>(pidl);
    insert.item.cChildren = hasSubfolders ? 1 : 0;
    insert.item.iImage = IconOf(pidl, 0);
    insert.item.iSelectedImage = IconOf(pidl, SHGFI_OPENICON);
    return reinterpret_cast<HTREEITEM>(SendMessageW(hwnd_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void ShellTree::FillChildren(HTREEITEM item) {
    // Marked before reading, so a folder that is empty or cannot be read is not asked again.
    if (!filled_.insert(item).second) return;
    WaitCursor wait;
    PCIDLIST_ABSOLUTE parent = PidlOf(item);
    std::vector<Subfolder> subfolders;
    if (const ComPtr<IShellFolder> folder = BindFolder(parent)) subfolders = SubfoldersOf(*folder.Get(), GetParent(hwnd_));
    for (Subfolder& subfolder : subfolders) {
        // ILCombine allocates a new absolute list, so the relative one can be freed straight
        // after; null means that memory ran out, and the folder is left out.
        CoTaskMem<PIDLIST_ABSOLUTE> pidl(ILCombine(parent, subfolder.child.Get()));
        subfolder.child = {};
        if (!pidl.Get()) continue;
        const std::wstring name = NameOf(pidl.Get(), SIGDN_NORMALDISPLAY);
        AddItem(item, std::move(pidl), name, subfolder.hasSubfolders);
    }
    if (subfolders.empty()) {
        // No subfolder after all: the item loses its button.
        TVITEMW update{};
        update.mask = TVIF_HANDLE | TVIF_CHILDREN;
        update.hItem = item;
        update.cChildren = 0;
        SendMessageW(hwnd_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&update));
    }
}

void ShellTree::Expand(HTREEITEM item) {
    // Filled first so that TVM_EXPAND has children to show; should the message also raise
    // TVN_ITEMEXPANDING, filled_ stops a second read.
    FillChildren(item);
    SendMessageW(hwnd_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

// The list returned is borrowed from pidls_ and must not be freed; null means that the tree does
// not know the item.
PCIDLIST_ABSOLUTE ShellTree::PidlOf(HTREEITEM item) const {
    TVITEMW data{};
    data.mask = TVIF_HANDLE | TVIF_PARAM;
    data.hItem = item;
    if (!SendMessageW(hwnd_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data))) return nullptr;
    return reinterpret_cast<PCIDLIST_ABSOLUTE>(data.lParam);
}

HTREEITEM ShellTree::Selected() const {
    return reinterpret_cast<HTREEITEM>(SendMessageW(hwnd_, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

std::vector<HTREEITEM> ShellTree::Children(HTREEITEM item) const {
    std::vector<HTREEITEM> children;
    auto next = [this](UINT how, HTREEITEM from) {
        return reinterpret_cast<HTREEITEM>(SendMessageW(hwnd_, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
    };
    // Walks the items already inserted, so a folder not read yet gives an empty list.
    for (HTREEITEM child = next(TVGN_CHILD, item); child; child = next(TVGN_NEXT, child)) children.push_back(child);
    return children;
}

std::string ShellTree::ItemText(HTREEITEM item) const {
    // A longer name is cut to 259 characters and the null.
    wchar_t text[MAX_PATH] = {};
    TVITEMW data{};
    data.mask = TVIF_HANDLE | TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = MAX_PATH;
    SendMessageW(hwnd_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    return WideToUtf8(text);
}

std::string ShellTree::SelectedPath() const {
    HTREEITEM item = Selected();
    if (!item) return {};
    PCIDLIST_ABSOLUTE pidl = PidlOf(item);
    return pidl ? WideToUtf8(NameOf(pidl, SIGDN_FILESYSPATH)) : std::string();
}

bool ShellTree::SelectPath(const std::string& path) {
    CoTaskMem<PIDLIST_ABSOLUTE> owned;
    if (!root_ || FAILED(SHParseDisplayName(Utf8ToWide(path).c_str(), nullptr, owned.Put(), 0, nullptr))) return false;
    const PCIDLIST_ABSOLUTE target = owned.Get();
    HTREEITEM item = root_;
    // Goes down one level per turn, to the child that is the target or an ancestor of it; FALSE
    // lets ILIsParent accept any depth. For a folder on drive C: the steps may be desktop,
    // computer, drive, folder. When no child leads on, item becomes null and the search fails.
    while (item && !ILIsEqual(PidlOf(item), target)) {
        FillChildren(item);
        HTREEITEM next = nullptr;
        for (HTREEITEM child : Children(item)) {
            PCIDLIST_ABSOLUTE pidl = PidlOf(child);
            if (ILIsEqual(pidl, target) || ILIsParent(pidl, target, FALSE)) {
                next = child;
                break;
            }
        }
        // Opened only once the way on is known; a failed search keeps open the levels it has
        // passed.
        if (next) SendMessageW(hwnd_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        item = next;
    }
    if (!item) return false;
    SendMessageW(hwnd_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    SendMessageW(hwnd_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    return true;
}

bool ShellTree::SelectItemAt(POINT point) {
    TVHITTESTINFO hit{};
    hit.pt = point;
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(hwnd_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // The hit test also names an item for a point on its button, its indent or right of its text;
    // only the icon, the state image and the label count here.
    if (!item || !(hit.flags & TVHT_ONITEM)) return false;
    SendMessageW(hwnd_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    return true;
}

LRESULT ShellTree::OnNotify(const NMHDR& header) {
    switch (header.code) {
    case TVN_ITEMEXPANDINGW: {
        const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
        // This notice comes before the item opens, so the children are in place in time;
        // collapsing needs no reading, and FALSE lets the change go ahead.
        if (change.action & TVE_EXPAND) FillChildren(change.itemNew.hItem);
        return FALSE;
    }
    case NM_RCLICK: {
        POINT point;
        // The notice carries no position, so the cursor's is taken and converted to the tree's
        // client area.
        GetCursorPos(&point);
        ScreenToClient(hwnd_, &point);
        SelectItemAt(point);
        return 0;
    }
    }
    return 0;
}
