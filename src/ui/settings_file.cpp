#include "ui/settings_file.h"

#include <algorithm>
#include <cstdint>

#include "text/integers.h"

StringList SettingsFileLines(const DisplaySettings& s) {
    return {std::to_string(s.pathForm), s.dates ? "Dates" : "No Dates", s.hideExtensions ? "No Extensions" : "Extensions",
            s.forwardSlashes ? "unix" : "windows"};
}

DisplaySettings RestoreSettings(const StringList& lines, DisplaySettings current) {
    if (lines.size() > 0) {
        if (const auto index = ReadSpacedInteger(lines[0]))
            current.pathForm = static_cast<int>(std::clamp<std::int64_t>(*index, -1, 3));
    }
    if (lines.size() > 1) current.dates = lines[1] == "Dates";
    if (lines.size() > 2) current.hideExtensions = lines[2] == "No Extensions";
    if (lines.size() > 3) current.forwardSlashes = lines[3] == "unix";
    return current;
}
