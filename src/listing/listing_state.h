// The program-wide listing: the chosen folder, every file of the last walk, and the switches that
// steer walks and rendering. All texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "listing/listed_file.h"
#include "text/strings.h"

struct TListingState {
    std::string FolderPath;        // local: absolute path; FTP: path below the login folder, "" for it
    bool IsFtp = false;
    StringList FilePaths;          // walk order; entry i of the three lists describes the same file
    StringList FileDates;          // ListingDateFormat text
    StringList FileDigests;        // filled only by local walks while DigestsOn is set
    bool CancelRequested = false;
    bool DigestsOn = false;
    bool FactsOn = false;          // walks also fill FileFactsList (inventories)
    bool DateTextsOn = true;       // false: local walks leave FileDates empty (an inventory needs facts only)
    std::vector<FileFacts> FileFactsList;   // entry i describes FilePaths[i] while FactsOn is set
    StringList ReportLines;
    StringList ReportText;

    void ClearFiles();
};

// The name of the chosen folder in the caption and in a report's header.
// Local: the text after the last "\" or ":". FTP: the host, then "\" and the last component
// of the folder path below the login folder (":" is an ordinary character in FTP names).
std::string FolderLabel(const std::string& folderPath, bool isFtp, const std::string& ftpHost);
