#include "listing/listing_state.h"

void TListingState::ClearFiles() {
    FilePaths.clear();
    FileDates.clear();
    FileDigests.clear();
}

std::string TextAfterLast(const std::string& text, const char* separators) {
    const auto cut = text.find_last_of(separators);
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

std::string FolderLabel(const std::string& folderPath, bool isFtp, const std::string& ftpHost) {
    if (!isFtp) return TextAfterLast(folderPath, "\\:");
    if (folderPath.empty()) return ftpHost;
    return ftpHost + "\\" + TextAfterLast(folderPath, "\\");
}
