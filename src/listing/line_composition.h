// One line of the listing text, composed from a file's entries and the display options.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "listing/listing_state.h"

// The path forms of " Afficher ", by item index.
enum PathForm : int {
    FullPath = 0,                // "Chemin complet"
    RelativePath = 1,            // "Chemin relatif"
    FileNameOnly = 2,            // "Nom des fichiers uniquement"
    ParentAndRelativePath = 3,   // "Chemin relatif précédé du dossier parent"
};

struct DisplayOptions {
    int pathForm = FullPath;     // any other value: the line has no path part
    bool showDates = false;      // "Afficher les dates de modification"
    bool hideExtensions = false; // "Masquer les extensions"
    bool showDigests = false;    // "Ajouter les MD5" (an FTP listing has no digests to show)
    bool forwardSlashes = false; // "Remplacer tous les \ par des /"
    std::string prefix;          // added before each line
    std::string suffix;          // added after each line
};

// The path part of a stored path under the chosen folder. Local paths are the folder, one "\" and
// the path below it; FTP paths are the same below a named folder and the bare path below the login
// folder, and only "\" separates their components.
std::string ComposePathPart(const std::string& path, const std::string& folder, bool isFtp, int pathForm);

// Cuts the extension: from the last byte that is "." or "\" (or, for a local path, ":"), when it is a ".".
void HideExtension(std::string& text, bool isFtp);

// Line i of the listing text. Throws std::runtime_error when a list has no entry i.
std::string ComposeLine(const TListingState& state, std::size_t index, const DisplayOptions& options);

// Appends line i of the listing text, without a line end, to text: a whole listing is composed
// in one string. Throws std::runtime_error when a list has no entry i (text then holds part of the line).
void AppendLine(const TListingState& state, std::size_t index, const DisplayOptions& options, std::string& text);

// The whole listing text: every line, each ended by CR LF.
std::string ComposeListingText(const TListingState& state, const DisplayOptions& options);

// The words before and after each line added to a text that may not be a listing any more (the
// main window's text, which the user may edit): its lines as SplitTextLines reads them, each between
// prefix and suffix, joined by CR LF, with a line end at the end when the text had one. Of a listing
// text composed without words, this is the text composed with them as DisplayOptions' prefix and suffix.
std::string WithWordsAroundLines(std::string_view text, std::string_view prefix, std::string_view suffix);
