// Printing on a real device: the canvas over a device context, and the print job on the default
// printer.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "listing/listing_state.h"
#include "reports/print_layout.h"
#include "win/handles.h"

// Measures and draws in "Courier New" 10 points on dc, with tab stops at 6 and 12 widths of "W" from
// the left edge of the page. The font is selected into dc for the canvas's lifetime.
class DeviceCanvas : public PrintCanvas {
public:
    explicit DeviceCanvas(HDC dc);
    ~DeviceCanvas() override;
    DeviceCanvas(const DeviceCanvas&) = delete;
    DeviceCanvas& operator=(const DeviceCanvas&) = delete;

    // The printable area of dc and the height of "q/[]".
    PageMetrics Metrics() const;

    std::size_t FittingLength(std::string_view text, int width) override;
    void DrawPiece(int x, int y, std::string_view text) override;
    void NewPage() override;   // EndPage and StartPage on dc

private:
    HDC dc_;
    GdiObject font_;
    std::optional<SelectedObject> fontSelected_;   // after font_: deselected before it is deleted
    int tabStops_[2];
};

// Prints the lines on the default printer, without a dialog, as one job named documentName.
// Throws std::runtime_error with a French message when there is no printer or the job fails.
void PrintOnDefaultPrinter(const StringList& lines, const std::string& documentName);
