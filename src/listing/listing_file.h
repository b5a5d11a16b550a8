// The listing text as the bytes of a text file, as "Enregistrer au format TXT" and varnolet-cli
// write it.
#pragma once

#include <string>

#include "listing/line_composition.h"

// TextFileBytes of every line of the listing (ComposeLine): in the ANSI code page when every
// character can be written in it, otherwise in UTF-8 after a byte-order mark. Made with one text
// of the size of the file and no other copy, whatever the number of lines.
std::string ListingFileBytes(const TListingState& state, const DisplayOptions& options);
