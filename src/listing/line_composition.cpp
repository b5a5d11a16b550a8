#include "listing/line_composition.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "text/strings.h"

namespace {

// The last n bytes of text (all of it when n is larger, nothing when n is not positive).
std::string_view LastBytes(std::string_view text, std::ptrdiff_t n) {
    if (n <= 0) return {};
    const auto size = static_cast<std::ptrdiff_t>(text.size());
    return text.substr(static_cast<std::size_t>(size - std::min(n, size)));
}

// The text after the last of the separator bytes (the whole text when it holds none).
std::string_view AfterLast(std::string_view text, const char* separators) {
    const auto cut = text.find_last_of(separators);
    return cut == std::string_view::npos ? text : text.substr(cut + 1);
}

const char* Separators(bool isFtp) { return isFtp ? "\\" : "\\:"; }

const std::string& EntryAt(const StringList& list, std::size_t index, const char* what) {
    if (index >= list.size())
        throw std::runtime_error("La liste est incomplète : " + std::string(what) + " du fichier n° " +
                                 std::to_string(index + 1) + " manque.");
    return list[index];
}

void AppendPathPart(std::string& text, const std::string& path, const std::string& folder, bool isFtp, int pathForm) {
    const auto belowFolder = static_cast<std::ptrdiff_t>(path.size()) - static_cast<std::ptrdiff_t>(folder.size());
    switch (pathForm) {
    case FullPath:
        text += path;
        break;
    case RelativePath:
        text += LastBytes(path, isFtp ? belowFolder : belowFolder - 1);
        break;
    case FileNameOnly:
        text += AfterLast(path, Separators(isFtp));
        break;
    case ParentAndRelativePath:
        text += AfterLast(folder, Separators(isFtp));
        text += LastBytes(path, belowFolder);
        break;
    default:
        break;
    }
}

// The position of the extension of text[from...] (its last byte that is "." or "\" or, for a
// local path, ":", when it is a "."), or npos when it has none.
std::size_t ExtensionStart(const std::string& text, std::size_t from, bool isFtp) {
    const auto last = std::string_view(text).substr(from).find_last_of(isFtp ? ".\\" : ".\\:");
    if (last == std::string_view::npos || text[from + last] != '.') return std::string::npos;
    return from + last;
}

}  // namespace

std::string ComposePathPart(const std::string& path, const std::string& folder, bool isFtp, int pathForm) {
    std::string part;
    AppendPathPart(part, path, folder, isFtp, pathForm);
    return part;
}

void HideExtension(std::string& text, bool isFtp) {
    const auto extension = ExtensionStart(text, 0, isFtp);
    if (extension != std::string::npos) text.erase(extension);
}

void AppendLine(const TListingState& state, std::size_t index, const DisplayOptions& options, std::string& text) {
    text += options.prefix;
    const std::size_t pathStart = text.size();
    AppendPathPart(text, EntryAt(state.FilePaths, index, "le chemin"), state.FolderPath, state.IsFtp, options.pathForm);
    if (options.hideExtensions) {
        const auto extension = ExtensionStart(text, pathStart, state.IsFtp);
        if (extension != std::string::npos) text.erase(extension);
    }
    if (options.showDates) {
        text += " / ";
        text += EntryAt(state.FileDates, index, "la date");
    }
    if (options.showDigests && !state.IsFtp) {
        text += " / ";
        text += EntryAt(state.FileDigests, index, "le MD5");
    }
    if (options.forwardSlashes)
        std::replace(text.begin() + static_cast<std::ptrdiff_t>(pathStart), text.end(), '\\', '/');
    text += options.suffix;
}

std::string ComposeLine(const TListingState& state, std::size_t index, const DisplayOptions& options) {
    std::string line;
    AppendLine(state, index, options, line);
    return line;
}

std::string ComposeListingText(const TListingState& state, const DisplayOptions& options) {
    // Room for the longest text the lines can make, reserved at once: growing a text of many
    // megabytes step by step would fill twice as much fresh memory, which costs more than composing.
    const std::size_t perLine = options.prefix.size() + state.FolderPath.size() + 3 + 3 + options.suffix.size() + 2;
    std::size_t bound = 0;
    for (std::size_t i = 0; i < state.FilePaths.size(); ++i) {
        bound += perLine + state.FilePaths[i].size();
        if (i < state.FileDates.size()) bound += state.FileDates[i].size();
        if (i < state.FileDigests.size()) bound += state.FileDigests[i].size();
    }
    std::string text;
    text.reserve(bound);
    for (std::size_t i = 0; i < state.FilePaths.size(); ++i) {
        AppendLine(state, i, options, text);
        text += "\r\n";
    }
    return text;
}

std::string WithWordsAroundLines(std::string_view text, std::string_view prefix, std::string_view suffix) {
    const StringList lines = SplitTextLines(text);
    std::string result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) result += "\r\n";
        result += prefix;
        result += lines[i];
        result += suffix;
    }
    if (!text.empty() && (text.back() == '\n' || text.back() == '\r')) result += "\r\n";
    return result;
}
