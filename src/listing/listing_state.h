// The program-wide listing: the chosen folder, every file of the last walk, and the switches that
// steer walks and rendering. All texts are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

using StringList = std::vector<std::string>;

struct TListingState {
    std::string FolderPath;        // local: absolute path; FTP: path below the login folder, "" for it
    bool IsFtp = false;
    StringList FilePaths;          // walk order; entry i of the three lists describes the same file
    StringList FileDates;          // ListingDateFormat text
    StringList FileDigests;        // filled only by local walks while DigestsOn is set
    bool CancelRequested = false;
    bool DigestsOn = false;
    StringList ReportLines;
    StringList ReportText;

    void ClearFiles();
};

// The name of the chosen folder in the caption and in a report's header.
// Local: the text after the last "\" or ":". FTP: the host, then "\" and the last component
// of the folder path below the login folder (":" is an ordinary character in FTP names).
std::string FolderLabel(const std::string& folderPath, bool isFtp, const std::string& ftpHost);

// The lines of a text as a string list reads them: split at CR LF, a lone CR or a lone LF; a final
// line end adds no empty line; the text ends at a NUL byte.
StringList SplitTextLines(std::string_view text);

// The text after the last of the given separator bytes (the whole text when it holds none).
std::string TextAfterLast(const std::string& text, const char* separators);
