/*
 * Fills and empties the parallel lists of a listing, one entry per file at the same index, and
 * composes the label of its folder.
 */
#include "listing/listing_state.h"

// The folder, the FTP flag and the report text stay.
void TListingState::ClearFiles() {
    FilePaths.clear();
    FileDates.clear();
    FileDigests.clear();
}

void ListingStateSink::Add(ListedFile&& file) {
    state_.FilePaths.push_back(std::move(file.path));
    if (options_.dateTexts) state_.FileDates.push_back(std::move(file.dateText));
    if (options_.digests) state_.FileDigests.push_back(std::move(file.digest));
}

std::string FolderLabel(const std::string& folderPath, bool isFtp, const std::string& ftpHost) {
    if (!isFtp) return TextAfterLast(folderPath, "\\:");
    if (folderPath.empty()) return ftpHost;
    return ftpHost + "\\" + TextAfterLast(folderPath, "\\");
}
