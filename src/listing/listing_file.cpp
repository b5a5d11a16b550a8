#include "listing/listing_file.h"

#include "win/text_encoding.h"

std::string ListingFileBytes(const TListingState& state, const DisplayOptions& options) {
    std::string bytes = ComposeListingText(state, options);
    if (Utf8ToAnsiInPlace(bytes)) return bytes;
    // A name that the code page cannot hold: the text is composed again, for UTF-8.
    return TextFileBytesOfText(ComposeListingText(state, options));
}
