// The FTP walk: every file below a folder of the server into the listing, depth first in the
// order of the server's listings. The walk moves through the server's current folder: into each
// folder by the bytes its parent's listing wrote for it, and back up with ".." when the folder is
// done. It keeps its levels on a stack of its own, so that no tree, however deep, exhausts the
// program's stack.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "ftp/ftp_list_parsers.h"
#include "ftp/ftp_session.h"
#include "listing/listing_date.h"
#include "listing/listing_state.h"

// How deep below the walked folder the walk goes. No real tree comes near it; a server whose tree
// loops (a link to a parent folder listed as a folder) is stopped there with a message.
constexpr std::size_t MaxFtpWalkDepth = 1000;

class FtpWalk {
public:
    // today dates the Unix lines without a year; months name the months of the date texts; pump
    // runs twice per listing line so that the window stays alive.
    FtpWalk(TListingState& state, FtpSession& session, FtpListParser& parser, const LocalDateTime& today,
            const MonthNames& months, std::function<void()> pump);

    // From the login folder: changes into each folder of the parent of folder, then walks it.
    void ListFromLoginFolder(const std::string& folder);

    // Walks folder (a path of texts below the login folder, "\" between names, empty for the
    // login folder itself); the server's current folder is folder's parent on entry and again on
    // return. A failure leaves every level at once; the entries appended before it stay.
    void ListFtpFolder(const std::string& folder);

private:
    std::string FolderBytes(const std::string& name);

    TListingState& state_;
    FtpSession& session_;
    FtpListParser& parser_;
    LocalDateTime today_;
    MonthNames months_;
    std::function<void()> pump_;
};

// A folder path's last component (the whole path without "\") and its parent (empty without "\").
std::string FtpPathLastComponent(const std::string& path);
std::string FtpPathParent(const std::string& path);
// folder, "\" and name; the name alone below the login folder.
std::string FtpChildPath(const std::string& folder, const std::string& name);
