#include "ui/settings_file.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

std::optional<long long> ParseInteger(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    const char* first = text.data() + start;
    if (start < text.size() && text[start] == '+') {
        ++first;
        if (start + 1 < text.size() && text[start + 1] == '-') return std::nullopt;   // one sign at most
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || first == text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

StringList SettingsFileLines(const DisplaySettings& s) {
    return {std::to_string(s.pathForm), s.dates ? "Dates" : "No Dates", s.hideExtensions ? "No Extensions" : "Extensions",
            s.forwardSlashes ? "unix" : "windows"};
}

DisplaySettings RestoreSettings(const StringList& lines, DisplaySettings current) {
    if (lines.size() > 0) {
        if (const auto index = ParseInteger(lines[0])) current.pathForm = static_cast<int>(std::clamp(*index, -1LL, 3LL));
    }
    if (lines.size() > 1) current.dates = lines[1] == "Dates";
    if (lines.size() > 2) current.hideExtensions = lines[2] == "No Extensions";
    if (lines.size() > 3) current.forwardSlashes = lines[3] == "unix";
    return current;
}
