/*
 * Walks each line as a shrinking view: a piece is measured, drawn at row k and removed from the
 * front, while the row count and the pending page break carry over from line to line.
 */
#include "reports/print_layout.h"

#include <algorithm>

#include "text/utf8.h"

namespace {

// The longest start of text that fits the width; one character when none fits, so that every piece
// moves the printing on.
std::size_t PieceLength(std::string_view text, int width, PrintCanvas& canvas) {
    // The cap keeps remove_prefix within the text; a length of 0 would leave the inner loop of
    // PrintText running for ever.
    const std::size_t fitting = std::min(canvas.FittingLength(text, width), text.size());
    return fitting > 0 ? fitting : CharacterEnd(text, 0);
}

}  // namespace

void PrintText(const StringList& lines, const PageMetrics& page, PrintCanvas& canvas) {
    const int lineHeight = page.lineHeight > 0 ? page.lineHeight : 1;
    // A page 3300 high with lines of 50 gives 66 - 2 = 64 lines.
    const int linesPerPage = std::max(1, page.pageHeight / lineHeight - 2);
    const int usableWidth = page.pageWidth - 2 * PrintMargin;
    int k = 0;
    bool pageBreakDue = false;
    for (const std::string& line : lines) {
        std::string_view rest = line.empty() ? std::string_view(" ") : std::string_view(line);
        while (!rest.empty()) {
            const std::size_t length = PieceLength(rest, usableWidth, canvas);
            if (pageBreakDue) {
                canvas.NewPage();
                pageBreakDue = false;
            }
            canvas.DrawPiece(PrintMargin, k * lineHeight, rest.substr(0, length));
            rest.remove_prefix(length);
            if (++k == linesPerPage) {
                k = 0;
                pageBreakDue = true;
            }
        }
    }
}
