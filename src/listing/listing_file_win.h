// The listing text as the bytes of a text file, as "Enregistrer au format TXT" and varnolet-cli
// write it: TextFileBytes of every line (ComposeLine), in the ANSI code page when every character
// can be written in it, otherwise in UTF-8 after a byte-order mark.
#pragma once

#include <string>

#include "listing/line_composition.h"

// The bytes, made in one text of the size of the file and no other copy, whatever the number of lines.
std::string ListingFileBytes(const TListingState& state, const DisplayOptions& options);

// Writes the bytes into the file at path as WriteFileReplacing does, a piece of lines at a time,
// without ever holding the whole listing. Throws std::runtime_error as WriteFileReplacing does.
void WriteListingFile(const std::string& path, const TListingState& state, const DisplayOptions& options);
