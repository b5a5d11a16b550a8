#include "listing/listing_state.h"

void TListingState::ClearFiles() {
    FilePaths.clear();
    FileDates.clear();
    FileDigests.clear();
    FileFactsList.clear();
}

std::string FolderLabel(const std::string& folderPath, bool isFtp, const std::string& ftpHost) {
    if (!isFtp) return TextAfterLast(folderPath, "\\:");
    if (folderPath.empty()) return ftpHost;
    return ftpHost + "\\" + TextAfterLast(folderPath, "\\");
}
