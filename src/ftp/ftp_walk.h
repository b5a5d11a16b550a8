// The FTP walk: every file below a folder of the server handed to a sink as it is found, depth
// first in the order of the server's listings (LIST lines, or MLSD lines where asked and offered).
// The walk moves through the server's current folder: into each folder by the bytes its parent's
// listing wrote for it, and back up with ".." when the folder is done. It keeps its levels (each
// folder's listing) on a stack of its own, so that no tree, however deep, exhausts the program's
// stack, and nothing of a file once the sink has it.
//
// Each file gets its FileFacts: its size, its date in seconds since 1970 (a LIST date is taken as
// UTC, as the server wrote it) and how finely that date is known (Minute, or Day for a date with a
// year and no time; Second from MLSD); and its date text with WalkOptions::dateTexts. A file of a
// server has no digest: WalkOptions::digests is for local walks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "ftp/ftp_list_parsers.h"
#include "ftp/ftp_reply.h"
#include "ftp/ftp_session.h"
#include "listing/listed_file.h"
#include "listing/listing_date.h"
#include "listing/path_filter.h"

// How deep below the walked folder the walk goes. No real tree comes near it; a server whose tree
// loops (a link to a parent folder listed as a folder) is stopped there with a message.
constexpr std::size_t MaxFtpWalkDepth = 1000;

class FtpWalk {
public:
    // sink takes the files; options say what each file gets beside its path and facts; cancel
    // stops the walk (the three must outlive it). today dates the Unix lines without a year;
    // months name the months of the date texts; pump runs twice per listing line so that the
    // window stays alive.
    FtpWalk(ListedFileSink& sink, const WalkOptions& options, const CancelToken& cancel, FtpSession& session,
            FtpListParser& parser, const LocalDateTime& today, const MonthNames& months, std::function<void()> pump);

    // From the login folder: changes into each folder of the parent of folder, then walks it.
    void ListFromLoginFolder(const std::string& folder);

    // Walks folder (a path of texts below the login folder, "\" between names, empty for the
    // login folder itself); the server's current folder is folder's parent on entry and again on
    // return. A failure leaves every level at once; the files handed on before it stay with the
    // sink. A cancel, tested before each listing line, returns at once, the server's current
    // folder wherever the walk was.
    void ListFtpFolder(const std::string& folder);

    // Files that filter does not keep are left out, and folders that it excludes are never
    // entered (no CWD, no LIST); paths are matched below the walked folder. The filter must
    // outlive the walk. Without one (or with an empty one), every file is listed.
    void SetFilter(const PathFilter* filter) { filter_ = filter && !filter->Empty() ? filter : nullptr; }

    // Lists with MLSD when the session offers it, with LIST otherwise. MLSD times are UTC to the
    // second: their date texts are local times, shifted by utcToLocalTicks (the time-zone offset
    // in force when the walk began) as the local walk shifts the times of local files.
    void ListWithMlsdWhenOffered(std::int64_t utcToLocalTicks);

    // An entry that cannot be listed: a listing line that no layout reads, or an entry whose name
    // cannot be a file's name (see WhyNoFileName). folder is the listed folder's path ("\" between
    // names, empty for the login folder), line the listing line as text (a NUL written "\0"), why the reason.
    using UnreadableEntry = std::function<void(const std::string& folder, const std::string& line, const std::string& why)>;
    // With a handler, such an entry is left out, handed to it, and the walk goes on with the rest of
    // the folder and of the tree. Without one, the walk fails with a message that names the folder,
    // the line and the reason.
    void SetUnreadableEntryHandler(UnreadableEntry handler) { onUnreadable_ = std::move(handler); }

    // Hears of each file and folder whose name is written with escapes (FtpFolderNames), by its path.
    void SetEscapedNameHandler(std::function<void(const std::string& path)> handler) { onEscaped_ = std::move(handler); }

private:
    std::string FolderBytes(const std::string& name);
    StringList FetchListing(const std::string* folder = nullptr);
    FtpListEntry ParseLine(const std::string& line);
    bool Vetted(const std::string& folder, const std::string& line, FtpListEntry& entry);
    void AddFile(std::string path, const FtpListEntry& entry);

    ListedFileSink& sink_;
    WalkOptions options_;
    const CancelToken& cancel_;
    FtpSession& session_;
    FtpListParser& parser_;
    LocalDateTime today_;
    MonthNames months_;
    std::function<void()> pump_;
    const PathFilter* filter_ = nullptr;
    bool mlsd_ = false;
    std::int64_t utcToLocalTicks_ = 0;
    UnreadableEntry onUnreadable_;
    std::function<void(const std::string& path)> onEscaped_;
};

// Why an entry's name cannot be the name of a file, or nothing when it can: it is empty, holds
// "/", "\", CR, LF or NUL, or is "." or ".." for anything but the folder's own entries (folders).
std::optional<std::string> WhyNoFileName(const FtpListEntry& entry);

// A listing line's parser (LIST layouts or MLSD facts); throws FtpListLineError.
using FtpLineParser = std::function<FtpListEntry(const std::string& line)>;
// The text of a name's bytes that is not UTF-8 (FtpSession::DecodeName).
using FtpNameDecoder = std::function<std::string(std::string_view bytes)>;

// The texts of one folder's names, one for each name's bytes (see text/name_escape.h): a name in
// UTF-8 is its bytes ("<" aside where it would read as an escape); another is read as decode reads
// it, unless that text loses bytes or meets the text of another name of the folder (the same name
// in UTF-8 and in Windows-1252): such a name is written with its bytes escaped. Only a folder that
// holds a name not in UTF-8 costs more than a look at its lines.
class FtpFolderNames {
public:
    FtpFolderNames() = default;
    FtpFolderNames(const StringList& lines, const FtpLineParser& parse, const FtpNameDecoder& decode);
    // The text of the name `bytes` of this folder; escaped, when given, tells whether it holds escapes.
    std::string Text(const std::string& bytes, const FtpNameDecoder& decode, bool* escaped = nullptr) const;

private:
    std::unordered_set<std::string> meetingOthers_;   // bytes of names not in UTF-8 whose text meets another's
};

// Parses a listing line into entry, and tells why its entry cannot be listed: a line that no layout
// reads, or a name that cannot be a file's name (WhyNoFileName); nothing when it can. A folder's
// own "." and ".." entries can (the walks pass over them).
std::optional<std::string> WhyNotListable(const FtpLineParser& parse, const std::string& line, FtpListEntry& entry);

// The bytes that a folder's listing wrote for its subfolder (or link) whose name reads as name
// (its text in FtpFolderNames); nothing when no entry does. pump runs for each line.
std::optional<std::string> ListedFolderBytes(const StringList& lines, const std::string& name, const FtpLineParser& parse,
                                             const FtpNameDecoder& decode, const std::function<void()>& pump);

// The bytes of a folder's name as a path of the walk gives it: a name with escapes goes back to
// its bytes, an ASCII name is its bytes; any other is looked up in the listing that listParent
// gives (ListedFolderBytes), its UTF-8 bytes when no entry matches.
std::string FtpFolderNameBytes(const std::string& name, const std::function<StringList()>& listParent,
                               const FtpLineParser& parse, const FtpNameDecoder& decode, const std::function<void()>& pump);

// A listing line as a message shows it: NUL written out.
std::string ShownListingLine(const std::string& line);

// The message of an unreadable entry when the walk stops at it.
std::string UnreadableEntryText(const std::string& folder, const std::string& line, const std::string& why);

// The message that stops a walk at a folder deeper than MaxFtpWalkDepth below the walked folder.
std::string FtpTooDeepMessage(const std::string& path);
// A file of a listing as a walk hands it on: its path, its facts, and with options.dateTexts its
// date text (a LIST date as written; an MLSD date, UTC, shifted to local time by mlsdUtcToLocalTicks).
ListedFile FtpListedFile(std::string path, const FtpListEntry& entry, const WalkOptions& options, const MonthNames& months,
                         std::optional<std::int64_t> mlsdUtcToLocalTicks);

// A folder path's last component (the whole path without "\") and its parent (empty without "\").
std::string FtpPathLastComponent(const std::string& path);
std::string FtpPathParent(const std::string& path);
// folder, "\" and name; the name alone below the login folder.
std::string FtpChildPath(const std::string& folder, const std::string& name);
