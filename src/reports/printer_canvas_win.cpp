#include "reports/printer_canvas_win.h"

#include <winspool.h>

#include <stdexcept>
#include <vector>

#include "text/utf8.h"
#include "win/system_error.h"
#include "win/text_encoding.h"

namespace {

// UTF-16 for GDI, with the byte offset in the UTF-8 text where each UTF-16 unit begins, so that a
// count of units maps back to a count of bytes. A byte that starts no valid character stands for
// itself as U+FFFD, so the offsets stay exact whatever the text holds.
struct WideText {
    std::wstring units;
    std::vector<std::size_t> byteOffsets;   // one per unit, plus the text's length at the end
};

WideText Widen(std::string_view text) {
    WideText wide;
    wide.units.reserve(text.size());
    wide.byteOffsets.reserve(text.size() + 1);
    for (std::size_t at = 0; at < text.size();) {
        const auto [code, length] = DecodeCharacter(text, at);
        if (code >= 0x10000) {
            wide.units += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
            wide.units += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
            wide.byteOffsets.push_back(at);
            wide.byteOffsets.push_back(at);
        } else {
            wide.units += static_cast<wchar_t>(code);
            wide.byteOffsets.push_back(at);
        }
        at += length;
    }
    wide.byteOffsets.push_back(text.size());
    return wide;
}

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

SIZE TextSize(HDC dc, const wchar_t* text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    return size;
}

// How many of the count units at text fit within width, without cutting a surrogate pair.
int FittingUnits(HDC dc, const wchar_t* text, int count, int width) {
    int fit = 0;
    SIZE size{};
    if (count > 0 && !GetTextExtentExPointW(dc, text, count, width, &fit, nullptr, &size))
        throw std::runtime_error("Le texte à imprimer n'a pas pu être mesuré.");
    if (fit > 0 && fit < count && IsHighSurrogate(text[fit - 1])) --fit;
    return fit;
}

int Clamp(int value, int smallest) { return value < smallest ? smallest : value; }

// The failure of a printing step, with the system's reason when it gives one.
[[noreturn]] void ThrowPrintingError(const std::string& what) {
    const DWORD code = GetLastError();
    throw std::runtime_error(code ? what + " : " + SystemErrorText(code) + "." : what + ".");
}

}  // namespace

DeviceCanvas::DeviceCanvas(HDC dc) : dc_(dc) {
    LOGFONTW face{};
    face.lfHeight = -MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72);
    face.lfCharSet = DEFAULT_CHARSET;
    face.lfOutPrecision = OUT_TT_PRECIS;
    face.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    lstrcpynW(face.lfFaceName, L"Courier New", LF_FACESIZE);
    font_ = GdiObject(CreateFontIndirectW(&face));
    if (!font_.Get()) throw std::runtime_error("La police d'impression « Courier New » n'a pas pu être créée.");
    fontSelected_.emplace(dc_, font_.Get());
    // Text starts at the margin and tabs are counted from there (the tab origin of the drawing), so
    // a stop at 6 W - margin from the text's start lies 6 W from the page's edge. The measuring
    // functions take the text's start as origin: measuring and drawing then place every tab alike,
    // even past the two stops.
    const int w = TextSize(dc_, L"W").cx;
    tabStops_[0] = Clamp(6 * w - PrintMargin, 1);
    tabStops_[1] = Clamp(12 * w - PrintMargin, tabStops_[0] + 1);
}

DeviceCanvas::~DeviceCanvas() = default;

PageMetrics DeviceCanvas::Metrics() const {
    PageMetrics page;
    page.pageWidth = GetDeviceCaps(dc_, HORZRES);
    page.pageHeight = GetDeviceCaps(dc_, VERTRES);
    page.lineHeight = TextSize(dc_, L"q/[]").cy;
    return page;
}

// Run by run between tabs: the run's fitting part is found in one measure, and where each tab lands
// comes from the tabbed measure of the text up to it. That measure gives its width in 16 bits only,
// so it is asked only of texts that end at most one tab past the width, never of a whole long line.
std::size_t DeviceCanvas::FittingLength(std::string_view text, int width) {
    if (width < 0) return 0;
    const WideText wide = Widen(text);
    const wchar_t* units = wide.units.c_str();
    const int count = static_cast<int>(wide.units.size());
    int x = 0;
    int runStart = 0;
    for (;;) {
        int runEnd = runStart;
        while (runEnd < count && units[runEnd] != L'\t') ++runEnd;
        const int fit = FittingUnits(dc_, units + runStart, runEnd - runStart, width - x);
        if (runStart + fit < runEnd || runEnd == count) return wide.byteOffsets[runStart + fit];
        x = LOWORD(GetTabbedTextExtentW(dc_, units, runEnd + 1, 2, tabStops_));
        if (x > width) return wide.byteOffsets[runEnd];
        runStart = runEnd + 1;
    }
}

void DeviceCanvas::DrawPiece(int x, int y, std::string_view text) {
    const std::wstring units = Widen(text).units;
    TabbedTextOutW(dc_, x, y, units.c_str(), static_cast<int>(units.size()), 2, tabStops_, PrintMargin);
}

void DeviceCanvas::NewPage() {
    if (EndPage(dc_) <= 0 || StartPage(dc_) <= 0) ThrowPrintingError("L'impression a échoué");
    SelectObject(dc_, font_.Get());   // some drivers reset the device context's objects at each page
}

namespace {

// The default printer's device context, deleted at the end of the scope.
class PrinterDc {
public:
    PrinterDc() {
        DWORD size = 0;
        GetDefaultPrinterW(nullptr, &size);
        std::wstring name(size, L'\0');
        if (size == 0 || !GetDefaultPrinterW(name.data(), &size))
            throw std::runtime_error("Aucune imprimante n'est installée.");
        name_ = WideToUtf8(name.c_str());
        dc_ = UniqueDc(CreateDCW(L"WINSPOOL", name.c_str(), nullptr, nullptr));
        if (!dc_) ThrowPrintingError("L'imprimante par défaut « " + name_ + " » n'est pas disponible");
    }
    HDC get() const { return dc_.Get(); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    UniqueDc dc_;
};

void PrintPages(HDC dc, const StringList& lines) {
    if (StartPage(dc) <= 0) ThrowPrintingError("L'impression a échoué");
    DeviceCanvas canvas(dc);
    PrintText(lines, canvas.Metrics(), canvas);
    if (EndPage(dc) <= 0) ThrowPrintingError("L'impression a échoué");
}

}  // namespace

void PrintOnDefaultPrinter(const StringList& lines, const std::string& documentName) {
    PrinterDc printer;
    const std::wstring name = Widen(documentName).units;
    DOCINFOW document{};
    document.cbSize = sizeof document;
    document.lpszDocName = name.c_str();
    if (StartDocW(printer.get(), &document) <= 0)
        ThrowPrintingError("L'impression n'a pas pu commencer sur l'imprimante « " + printer.name() + " »");
    try {
        PrintPages(printer.get(), lines);
    } catch (...) {
        AbortDoc(printer.get());
        throw;
    }
    if (EndDoc(printer.get()) <= 0) ThrowPrintingError("L'impression a échoué");
}
