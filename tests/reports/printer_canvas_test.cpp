#include "reports/printer_canvas_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <winspool.h>

#include "support/started_process.h"
#include "win/files.h"
#include "win/handles.h"
#include "win/text_encoding.h"

namespace {

// A white bitmap of memory to draw into, with a device context over it.
class Bitmap {
public:
    Bitmap(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_.Reset(CreateCompatibleDC(nullptr));
        bitmap_.Reset(CreateDIBSection(dc_.Get(), &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels_), nullptr, 0));
        selected_.emplace(dc_.Get(), bitmap_.Get());
        std::fill(pixels_, pixels_ + width * height, 0xFFFFFFu);
    }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    HDC dc() const { return dc_.Get(); }
    std::vector<unsigned> Pixels() const {
        GdiFlush();
        return std::vector<unsigned>(pixels_, pixels_ + width_ * height_);
    }
    int width() const { return width_; }

private:
    int width_, height_;
    // Deselected, then deleted, then the context deleted: the reverse of their declaration.
    UniqueDc dc_;
    GdiObject bitmap_;
    std::optional<SelectedObject> selected_;
    unsigned* pixels_ = nullptr;
};

int WidthOfW(HDC dc) {
    SIZE size{};
    GetTextExtentPoint32W(dc, L"W", 1, &size);
    return size.cx;
}

// How wide the text is drawn from the margin with the stops at 6 W and 12 W from the page's left
// edge: the plain definition, drawn for real, that the canvas's measure must agree with.
int DrawnWidth(HDC dc, std::string_view text) {
    const int w = WidthOfW(dc);
    const int stops[] = {6 * w, 12 * w};
    const std::wstring wide = Utf8ToWide(text);
    const LONG extent = TabbedTextOutW(dc, PrintMargin, 0, wide.c_str(), static_cast<int>(wide.size()), 2, stops, 0);
    return LOWORD(extent);
}

// The byte positions where the characters of a UTF-8 text begin, and its end.
std::vector<std::size_t> CharacterBoundaries(std::string_view text) {
    std::vector<std::size_t> boundaries;
    for (std::size_t at = 0; at < text.size(); ++at)
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) boundaries.push_back(at);
    boundaries.push_back(text.size());
    return boundaries;
}

// The longest start that fits, found by measuring every start.
std::size_t FittingByEveryStart(HDC dc, std::string_view text, int width) {
    std::size_t fitting = 0;
    for (std::size_t end : CharacterBoundaries(text)) {
        if (DrawnWidth(dc, text.substr(0, end)) > width) break;
        fitting = end;
    }
    return fitting;
}

}  // namespace

// Each piece drawn alone at the place where its tab should take it gives the same pixels as the
// tabbed text drawn from the margin.
TEST(PrinterCanvas, TabsJumpToSixAndTwelveWidthsOfWFromThePageEdge) {
    struct Case {
        const char* text;
        std::vector<std::pair<int, const char*>> pieces;   // x in widths of "W" (0: the margin), text
    };
    const Case cases[] = {
        {"a\tb", {{0, "a"}, {6, "b"}}},
        {"\tx", {{6, "x"}}},
        {"ab\tcd\tef", {{0, "ab"}, {6, "cd"}, {12, "ef"}}},
        {"a\t\tb", {{0, "a"}, {12, "b"}}},
        {"abcdefg\tb", {{0, "abcdefg"}, {12, "b"}}},   // already past the first stop
        {"é\tçà", {{0, "é"}, {6, "çà"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Bitmap tabbed(400, 40), placed(400, 40);
        DeviceCanvas tabbedCanvas(tabbed.dc()), placedCanvas(placed.dc());
        const int w = WidthOfW(tabbed.dc());
        tabbedCanvas.DrawPiece(PrintMargin, 5, c.text);
        for (const auto& [stop, piece] : c.pieces) placedCanvas.DrawPiece(stop ? stop * w : PrintMargin, 5, piece);
        EXPECT_TRUE(tabbed.Pixels() != Bitmap(400, 40).Pixels()) << "nothing drawn";
        EXPECT_TRUE(tabbed.Pixels() == placed.Pixels()) << "the pieces are not at the stops";
    }
}

TEST(PrinterCanvas, FittingLengthIsTheLongestStartThatFits) {
    const std::string texts[] = {
        "abc\tdéf\tghi", "\t\tx", "ab\t", "éèêëàçù", "a\xF0\x9D\x84\x9E" "b\xE2\x82\xAC", "a\xFF" "bc\tz", "",
    };
    Bitmap bitmap(800, 40);
    DeviceCanvas canvas(bitmap.dc());
    for (const std::string& text : texts) {
        const int whole = DrawnWidth(bitmap.dc(), text);
        for (int width = 0; width <= whole + 3; ++width) {
            SCOPED_TRACE(text + " in " + std::to_string(width));
            EXPECT_EQ(canvas.FittingLength(text, width), FittingByEveryStart(bitmap.dc(), text, width));
        }
    }
}

// Lines far wider than a page: the answer is found without measuring every start. The tabbed
// measure gives widths in 16 bits, so the one line is built to wrap round to a width that fits
// when measured whole.
TEST(PrinterCanvas, FittingLengthOnLinesOfThousandsOfCharacters) {
    Bitmap bitmap(800, 40);
    DeviceCanvas canvas(bitmap.dc());
    const int usable = canvas.Metrics().pageWidth - 2 * PrintMargin;
    std::string tabbed;
    while (tabbed.size() < 10000) tabbed += "ab\tcdé\t";
    std::string wrapping(1 + 65536 / WidthOfW(bitmap.dc()), 'x');
    wrapping[0] = '\t';
    const std::string texts[] = {
        std::string(10000, 'x'),
        tabbed,
        wrapping,
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 12));
        const std::size_t fitting = canvas.FittingLength(text, usable);
        ASSERT_LT(fitting, text.size());
        const std::vector<std::size_t> boundaries = CharacterBoundaries(text.substr(0, fitting + 4));
        const std::size_t next = *std::upper_bound(boundaries.begin(), boundaries.end(), fitting);
        EXPECT_GT(fitting, 0u);
        EXPECT_LE(DrawnWidth(bitmap.dc(), text.substr(0, fitting)), usable);
        EXPECT_GT(DrawnWidth(bitmap.dc(), text.substr(0, next)), usable);
    }
}

namespace {

// The printer that tools/printer sets up: the default queue "PDF", which turns every job into a PDF
// file in a folder of the project. The test reads the files back with the Linux tools of poppler,
// which Wine starts like Windows programs (without a handle to wait on: they tell they are done by
// the files they leave).
class PdfPrinter {
public:
    // Why this machine has no such printer, or "" when it has one.
    static std::string Find(PdfPrinter& printer) {
        using DosName = wchar_t*(CDECL*)(const char*);
        const auto toDos = reinterpret_cast<DosName>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
        if (!toDos) return "not under Wine";
        if (DefaultPrinter() != L"PDF") return "the default printer is not the test printer \"PDF\" (run tools/printer)";
        printer.unixFolder_ = UnixFolder();
        printer.folder_ = DosPath(toDos, printer.unixFolder_);
        printer.shell_ = DosPath(toDos, "/bin/sh");
        const DWORD attributes = GetFileAttributesW(printer.folder_.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return "no folder " + printer.unixFolder_ + " for the printed files (run tools/printer)";
        return "";
    }

    // The PDF of the job whose document name starts with token, once complete.
    std::wstring WaitForPdf(const std::string& token) const {
        const std::wstring pattern = folder_ + L"\\" + Utf8ToWide(token) + L"*.pdf";
        for (int tenths = 0; tenths < 600; ++tenths, Sleep(100)) {
            WIN32_FIND_DATAW found;
            if (!UniqueFindHandle(FindFirstFileW(pattern.c_str(), &found)).Valid()) continue;
            const std::string bytes = Read(folder_ + L"\\" + found.cFileName);
            if (bytes.find("%%EOF", bytes.size() > 16 ? bytes.size() - 16 : 0) != std::string::npos)
                return found.cFileName;
        }
        return L"";
    }

    // The output of pdftotext with the option given ("-layout", "-bbox") on a PDF of the folder.
    std::string PdfToText(const std::wstring& pdf, const std::string& option) const {
        const std::string name = WideToUtf8(pdf), text = name + option + ".txt";
        const std::string script = "cd '" + unixFolder_ + "' && pdftotext " + option + " '" + name + "' '" + text +
                                   ".part' && mv '" + text + ".part' '" + text + "'; touch '" + text + ".done'";
        std::wstring commandLine = L"sh -c \"" + Utf8ToWide(script) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(shell_.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process))
            return "";
        StartedProcess{process};   // its handles closed at once: the script marks its end with a file
        const std::wstring done = folder_ + L"\\" + Utf8ToWide(text);
        for (int tenths = 0; tenths < 300 && GetFileAttributesW((done + L".done").c_str()) == INVALID_FILE_ATTRIBUTES;
             ++tenths)
            Sleep(100);
        const std::string result = Read(done);
        DeleteFileW((done + L".done").c_str());
        DeleteFileW(done.c_str());
        return result;
    }

    void Remove(const std::wstring& pdf) const { DeleteFileW((folder_ + L"\\" + pdf).c_str()); }
    const std::string& unixFolder() const { return unixFolder_; }

private:
    static std::wstring DefaultPrinter() {
        DWORD size = 0;
        GetDefaultPrinterW(nullptr, &size);
        std::wstring name(size, L'\0');
        if (size == 0 || !GetDefaultPrinterW(name.data(), &size)) return L"";
        return name.c_str();
    }

    // VARNOLET_PRINTED when set, as for tools/printer, else build/printed.
    static std::string UnixFolder() {
        wchar_t value[MAX_PATH];
        const DWORD length = GetEnvironmentVariableW(L"VARNOLET_PRINTED", value, MAX_PATH);
        if (length > 0 && length < MAX_PATH) return WideToUtf8(value);
        return VARNOLET_SOURCE_DIR "/build/printed";
    }

    template <typename DosName>
    static std::wstring DosPath(DosName toDos, const std::string& unixPath) {
        wchar_t* dos = toDos(unixPath.c_str());
        if (!dos) return L"";
        std::wstring path = dos;
        HeapFree(GetProcessHeap(), 0, dos);
        return path;
    }

    static std::string Read(const std::wstring& path) { return ReadFileBytes(WideToUtf8(path)).value_or(""); }

    std::string unixFolder_;
    std::wstring folder_, shell_;
};

// The pages of pdftotext's layout output, each a list of lines with spaces run together and none at
// the ends; blank lines stay, but for those after the last text of a page.
std::vector<StringList> LayoutPages(const std::string& text) {
    std::vector<StringList> pages(1);
    std::string line;
    const auto endLine = [&] {
        std::string tidy;
        for (char c : line)
            if (c != ' ' || (!tidy.empty() && tidy.back() != ' ')) tidy += c;
        if (!tidy.empty() && tidy.back() == ' ') tidy.pop_back();
        pages.back().push_back(tidy);
        line.clear();
    };
    for (char c : text) {
        if (c == '\n') {
            endLine();
        } else if (c == '\f') {
            if (!line.empty()) endLine();
            while (!pages.back().empty() && pages.back().back().empty()) pages.back().pop_back();
            pages.emplace_back();
        } else {
            line += c;
        }
    }
    if (!line.empty()) endLine();
    if (pages.back().empty()) pages.pop_back();
    return pages;
}

// The left edge, in points, of the first word of pdftotext's -bbox output that is exactly word.
double WordLeft(const std::string& boxes, const std::string& word) {
    const std::size_t end = boxes.find(">" + word + "</word>");
    if (end == std::string::npos) return -1;
    const std::size_t left = boxes.rfind("xMin=\"", end);
    return left == std::string::npos ? -1 : std::stod(boxes.substr(left + 6, 20));
}

}  // namespace

// A text shaped like a comparison, printed for real, read back from the PDF: exactly three full pages
// (no empty fourth one), the asterisk lines cut into pieces that fit (one of them across a page
// break), blank lines kept, accents intact, and the tab stops at 6 W and 12 W from the page's edge.
TEST(PrinterCanvas, PrintsOnTheDefaultPrinter) {
    PdfPrinter printer;
    const std::string whyNot = PdfPrinter::Find(printer);
    if (!whyNot.empty()) {
        // tools/test says so when it has set the printer up: then it must be there.
        if (std::getenv("VARNOLET_PRINTER_REQUIRED")) FAIL() << whyNot;
        GTEST_SKIP() << whyNot;
    }

    UniqueDc printerDc(CreateDCW(L"WINSPOOL", L"PDF", nullptr, nullptr));
    ASSERT_TRUE(printerDc);
    const HDC dc = printerDc.Get();
    std::size_t starPiece = 0;
    int linesPerPage = 0, w = 0, dpi = 0, edge = 0;
    const std::string stars(200, '*');
    {
        DeviceCanvas canvas(dc);
        const PageMetrics page = canvas.Metrics();
        linesPerPage = page.pageHeight / page.lineHeight - 2;
        starPiece = canvas.FittingLength(stars, page.pageWidth - 2 * PrintMargin);
        w = WidthOfW(dc);
        dpi = GetDeviceCaps(dc, LOGPIXELSX);
        edge = GetDeviceCaps(dc, PHYSICALOFFSETX);
    }
    printerDc.Reset();
    ASSERT_GT(starPiece, 0u);
    ASSERT_LT(2 * starPiece, stars.size()) << "three pieces expected";
    ASSERT_GT(linesPerPage, 20);

    // The text, and the lines expected on paper.
    StringList text, printed;
    const auto add = [&](const std::string& line, const StringList& onPaper) {
        text.push_back(line);
        printed.insert(printed.end(), onPaper.begin(), onPaper.end());
    };
    const StringList starPieces{stars.substr(0, starPiece), stars.substr(0, starPiece),
                                stars.substr(0, stars.size() - 2 * starPiece)};
    add("Comparaison des rapports", {"Comparaison des rapports"});
    add("", {""});
    add(stars, starPieces);
    add("Fichiers présents dans un seul rapport :", {"Fichiers présents dans un seul rapport :"});
    add("", {""});
    add("a\tbb\tccc", {"a bb ccc"});
    add("", {""});
    for (int n = 1; static_cast<int>(printed.size()) < 3 * linesPerPage; ++n) {
        if (static_cast<int>(printed.size()) == linesPerPage - 2) add(stars, starPieces);
        const std::string line = "Fichier n° " + std::to_string(n) + " modifié";
        add(line, {line});
    }
    ASSERT_EQ(static_cast<int>(printed.size()), 3 * linesPerPage);

    const std::string token = "varnolet_impression_" + std::to_string(GetCurrentProcessId()) + "_" +
                              std::to_string(GetTickCount64());
    PrintOnDefaultPrinter(text, token);
    const std::wstring pdf = printer.WaitForPdf(token);
    ASSERT_FALSE(pdf.empty()) << "no PDF from the printer in " << printer.unixFolder() << " after 60 s";

    const std::string layout = printer.PdfToText(pdf, "-layout");
    ASSERT_FALSE(layout.empty()) << "no text from pdftotext (poppler-utils) for " << WideToUtf8(pdf);
    const std::vector<StringList> pages = LayoutPages(layout);
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const StringList expected(printed.begin() + p * linesPerPage, printed.begin() + (p + 1) * linesPerPage);
        EXPECT_EQ(pages[p], expected);
    }

    const std::string boxes = printer.PdfToText(pdf, "-bbox");
    const auto points = [&](int deviceX) { return (edge + deviceX) * 72.0 / dpi; };
    EXPECT_NEAR(WordLeft(boxes, "Comparaison"), points(PrintMargin), 0.1);
    EXPECT_NEAR(WordLeft(boxes, "bb"), points(6 * w), 0.1);
    EXPECT_NEAR(WordLeft(boxes, "ccc"), points(12 * w), 0.1);

    if (!HasFailure()) printer.Remove(pdf);
}
