// params.conf: the display settings, four lines, kept beside the program.
#pragma once

#include <string>

#include "listing/listing_state.h"

struct DisplaySettings {
    int pathForm = 0;             // index of " Afficher ", -1 for none
    bool dates = false;           // "Afficher les dates de modification"
    bool hideExtensions = false;  // "Masquer les extensions"
    bool forwardSlashes = false;  // "Remplacer tous les \ par des /"
    bool operator==(const DisplaySettings&) const = default;
};

StringList SettingsFileLines(const DisplaySettings& settings);

// The settings after applying the file's lines one by one to current: a first line that is not
// an integer leaves the path form as it was, one out of range is brought to -1 or 3; a missing
// line leaves its setting alone.
DisplaySettings RestoreSettings(const StringList& lines, DisplaySettings current);
