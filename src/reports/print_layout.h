// Printing a text: lines cut into pieces that fit the width of the page, pieces laid out from the top
// of each page, a new page when one is full. The measuring and drawing come from a canvas.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "listing/listing_state.h"

class PrintCanvas {
public:
    virtual ~PrintCanvas() = default;
    // How many bytes of text, whole characters only, fit within width when drawn from the left
    // margin with tabs expanded at the two stops; 0 when not even the first character fits.
    virtual std::size_t FittingLength(std::string_view text, int width) = 0;
    // Draws one piece at (x, y) of the current page, tabs expanded at the stops.
    virtual void DrawPiece(int x, int y, std::string_view text) = 0;
    // Ends the current page and begins the next one.
    virtual void NewPage() = 0;
};

struct PageMetrics {
    int pageWidth = 0;    // of the printable area, device units
    int pageHeight = 0;
    int lineHeight = 0;   // height of "q/[]" in the printing font
};

constexpr int PrintMargin = 10;

// Prints the lines: an empty line prints as one blank line; a line too wide is cut into the longest
// starts that fit the width between the margins (at least one character each, so printing always
// ends); (page height / line height) - 2 lines a page (at least one). A new page is begun only when
// a piece remains to be drawn, so the last page is never empty.
void PrintText(const StringList& lines, const PageMetrics& page, PrintCanvas& canvas);
