// The program-wide listing that the window shows: the chosen folder, every file of the last walk
// and the comparison text of the report window. All texts are UTF-8.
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
    StringList FileDigests;        // filled only by local walks made with digests
    StringList ReportText;         // what the report window shows

    void ClearFiles();
};

// Appends each file of a walk to the state's lists: its path, its date text when the walk makes
// date texts, its digest when it makes digests (the options of the walk), so that the lists stay
// aligned. The state's facts are not kept.
class ListingStateSink : public ListedFileSink {
public:
    ListingStateSink(TListingState& state, const WalkOptions& options) : state_(state), options_(options) {}
    void Add(ListedFile&& file) override;

private:
    TListingState& state_;
    WalkOptions options_;
};

// The name of the chosen folder in the caption and in a report's header.
// Local: the text after the last "\" or ":". FTP: the host, then "\" and the last component
// of the folder path below the login folder (":" is an ordinary character in FTP names).
std::string FolderLabel(const std::string& folderPath, bool isFtp, const std::string& ftpHost);
