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

StringList SplitTextLines(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    StringList lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}
