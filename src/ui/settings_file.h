// params.conf: the display settings, four lines, and an optional fifth one for the main window's
// place when the user moved or sized it (a program that knows four lines ignores it).
#pragma once

#include <optional>
#include <string>

#include "listing/line_composition.h"
#include "listing/listing_state.h"

// The main window's normal place (in the system's workspace pixels) and whether it is maximised.
struct WindowPlace {
    int left = 0, top = 0, width = 0, height = 0;
    bool maximized = false;
    bool operator==(const WindowPlace&) const = default;
};

struct DisplaySettings {
    int pathForm = 0;             // index of " Afficher ", -1 for none
    bool dates = false;           // "Afficher les dates de modification"
    bool hideExtensions = false;  // "Masquer les extensions"
    bool forwardSlashes = false;  // "Remplacer tous les \ par des /"
    std::optional<WindowPlace> window = std::nullopt;   // none: where the window starts by default
    bool operator==(const DisplaySettings&) const = default;
};

StringList SettingsFileLines(const DisplaySettings& settings);

// The options of the listing's lines that the settings choose, with the digests shown or not
// ("Ajouter les MD5" is not kept in the file).
DisplayOptions DisplayOptionsOf(const DisplaySettings& settings, bool showDigests);

// The settings after applying the file's lines one by one to current: a first line that is not
// an integer leaves the path form as it was, one out of range is brought to -1 or 3; a missing
// line leaves its setting alone. A fifth line "Window LEFT TOP WIDTH HEIGHT" (then " maximized"
// when it is) gives the window's place; any other fifth line gives none.
DisplaySettings RestoreSettings(const StringList& lines, DisplaySettings current);
