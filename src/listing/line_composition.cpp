#include "listing/line_composition.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The last n bytes of text (all of it when n is larger, nothing when n is not positive).
std::string LastBytes(const std::string& text, std::ptrdiff_t n) {
    if (n <= 0) return {};
    const auto size = static_cast<std::ptrdiff_t>(text.size());
    return text.substr(static_cast<std::size_t>(size - std::min(n, size)));
}

const char* Separators(bool isFtp) { return isFtp ? "\\" : "\\:"; }

const std::string& EntryAt(const StringList& list, std::size_t index, const char* what) {
    if (index >= list.size())
        throw std::runtime_error("La liste est incomplète : " + std::string(what) + " du fichier n° " +
                                 std::to_string(index + 1) + " manque.");
    return list[index];
}

}  // namespace

std::string ComposePathPart(const std::string& path, const std::string& folder, bool isFtp, int pathForm) {
    const auto belowFolder = static_cast<std::ptrdiff_t>(path.size()) - static_cast<std::ptrdiff_t>(folder.size());
    switch (pathForm) {
    case FullPath:
        return path;
    case RelativePath:
        return LastBytes(path, isFtp ? belowFolder : belowFolder - 1);
    case FileNameOnly:
        return TextAfterLast(path, Separators(isFtp));
    case ParentAndRelativePath:
        return TextAfterLast(folder, Separators(isFtp)) + LastBytes(path, belowFolder);
    default:
        return {};
    }
}

void HideExtension(std::string& text, bool isFtp) {
    const auto last = text.find_last_of(isFtp ? ".\\" : ".\\:");
    if (last != std::string::npos && text[last] == '.') text.erase(last);
}

std::string ComposeLine(const TListingState& state, std::size_t index, const DisplayOptions& options) {
    std::string line = options.prefix;
    std::string pathPart = ComposePathPart(EntryAt(state.FilePaths, index, "le chemin"), state.FolderPath,
                                           state.IsFtp, options.pathForm);
    if (options.hideExtensions) HideExtension(pathPart, state.IsFtp);
    line += pathPart;
    if (options.showDates) {
        line += " / ";
        line += EntryAt(state.FileDates, index, "la date");
    }
    if (options.showDigests && !state.IsFtp) {
        line += " / ";
        line += EntryAt(state.FileDigests, index, "le MD5");
    }
    if (options.forwardSlashes) std::replace(line.begin() + static_cast<std::ptrdiff_t>(options.prefix.size()), line.end(), '\\', '/');
    line += options.suffix;
    return line;
}
