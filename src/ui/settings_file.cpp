/*
 * Converts the display settings to text lines and back, and maps them to the options used for
 * rendering. The format is positional: the order in which SettingsFileLines writes must match the
 * indexes that RestoreSettings reads, and the words compared must stay identical on both sides.
 * The window's place goes last because it is optional.
 */
#include "ui/settings_file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "text/integers.h"

namespace {

constexpr std::int64_t FarthestPixel = 1000000;

// Accepts the whole line or nothing: a single bad word or number out of range gives no place,
// never a partly filled one.
std::optional<WindowPlace> ReadWindowPlace(const std::string& line) {
    std::vector<std::string> words;
    // Splits at each single space, so a doubled or trailing space yields an empty word and the
    // line is refused. At the last word find returns npos, which min brings to the line's length;
    // at then passes the end and the loop stops.
    for (std::size_t at = 0; at <= line.size();) {
        const std::size_t space = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    if ((words.size() != 5 && words.size() != 6) || words[0] != "Window") return std::nullopt;
    if (words.size() == 6 && words[5] != "maximized") return std::nullopt;
    const auto left = ReadStrictInteger(words[1], -FarthestPixel, FarthestPixel);
    const auto top = ReadStrictInteger(words[2], -FarthestPixel, FarthestPixel);
    // Left and top may be negative, but a width or height of 0 is refused.
    const auto width = ReadStrictInteger(words[3], 1, FarthestPixel);
    const auto height = ReadStrictInteger(words[4], 1, FarthestPixel);
    if (!left || !top || !width || !height) return std::nullopt;
    return WindowPlace{static_cast<int>(*left), static_cast<int>(*top), static_cast<int>(*width), static_cast<int>(*height),
                       words.size() == 6};
}

}  // namespace

StringList SettingsFileLines(const DisplaySettings& s) {
    StringList lines = {std::to_string(s.pathForm), s.dates ? "Dates" : "No Dates",
                        s.hideExtensions ? "No Extensions" : "Extensions", s.forwardSlashes ? "unix" : "windows"};
    if (const auto& w = s.window)
        lines.push_back("Window " + std::to_string(w->left) + " " + std::to_string(w->top) + " " + std::to_string(w->width) +
                        " " + std::to_string(w->height) + (w->maximized ? " maximized" : ""));
    return lines;
}

DisplayOptions DisplayOptionsOf(const DisplaySettings& settings, bool showDigests) {
    DisplayOptions options;
    options.pathForm = settings.pathForm;
    options.showDates = settings.dates;
    options.hideExtensions = settings.hideExtensions;
    options.showDigests = showDigests;
    options.forwardSlashes = settings.forwardSlashes;
    return options;
}

DisplaySettings RestoreSettings(const StringList& lines, DisplaySettings current) {
    if (lines.size() > 0) {
        // Clamped while still 64 bits wide, so the cast to int cannot overflow: 7 becomes 3 and -5
        // becomes -1.
        if (const auto index = ReadSpacedInteger(lines[0]))
            current.pathForm = static_cast<int>(std::clamp<std::int64_t>(*index, -1, 3));
    }
    // An existing line always decides: any text other than the exact word turns the option off,
    // whatever current held.
    if (lines.size() > 1) current.dates = lines[1] == "Dates";
    if (lines.size() > 2) current.hideExtensions = lines[2] == "No Extensions";
    if (lines.size() > 3) current.forwardSlashes = lines[3] == "unix";
    if (lines.size() > 4) current.window = ReadWindowPlace(lines[4]);
    return current;
}
