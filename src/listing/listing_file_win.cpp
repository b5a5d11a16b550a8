#include "listing/listing_file_win.h"

#include "win/files.h"
#include "win/text_encoding.h"

std::string ListingFileBytes(const TListingState& state, const DisplayOptions& options) {
    std::string bytes = ComposeListingText(state, options);
    if (Utf8ToAnsiInPlace(bytes)) return bytes;
    // A name that the code page cannot hold: the text is composed again, for UTF-8.
    return TextFileBytesOfText(ComposeListingText(state, options));
}

void WriteListingFile(const std::string& path, const TListingState& state, const DisplayOptions& options) {
    // Pieces of about 64 KiB, composed, converted and written in one reused text: the listing of
    // many files never takes fresh memory of its own size, which costs more than composing it.
    constexpr std::size_t PieceBytes = 1 << 16;
    ReplacingFileWriter file(path);
    std::string piece;
    const std::size_t count = state.FilePaths.size();
    for (std::size_t i = 0; i < count; ++i) {
        AppendLine(state, i, options, piece);
        piece += "\r\n";
        if (piece.size() < PieceBytes && i + 1 < count) continue;
        if (!Utf8ToAnsiInPlace(piece)) {
            // A name that the code page cannot hold: the whole file again, in UTF-8.
            file.Restart();
            file.Write(TextFileBytesOfText(ComposeListingText(state, options)));
            break;
        }
        file.Write(piece);
        piece.clear();
    }
    file.Commit();
}
