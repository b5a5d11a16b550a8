#include "reports/print_layout.h"

#include <gtest/gtest.h>

namespace {

// A canvas of fixed-width characters, 10 units each, with tab stops at 60 and 120 from the left edge
// of the page (a tab beyond the last stop is one character wide). It records what is printed: one
// "y:text" per piece and "page" for each new page.
class FakeCanvas : public PrintCanvas {
public:
    static constexpr int CharacterWidth = 10;

    std::size_t FittingLength(std::string_view text, int width) override {
        int x = PrintMargin;
        std::size_t fitting = 0;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = CharacterEnd(text, at);
            x = text[at] == '\t' ? NextTabStop(x) : x + CharacterWidth;
            if (x - PrintMargin > width) break;
            fitting = at = end;
        }
        return fitting;
    }

    void DrawPiece(int x, int y, std::string_view text) override {
        EXPECT_EQ(x, PrintMargin);
        printed.push_back(std::to_string(y) + ":" + std::string(text));
    }

    void NewPage() override { printed.push_back("page"); }

    StringList printed;

private:
    static int NextTabStop(int x) {
        for (int stop : {60, 120})
            if (x < stop) return stop;
        return x + CharacterWidth;
    }

    static std::size_t CharacterEnd(std::string_view text, std::size_t at) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        return at;
    }
};

// Ten characters between the margins; lines 20 high; three lines a page (100 / 20 - 2).
constexpr PageMetrics SmallPage{2 * PrintMargin + 100, 100, 20};
// The same width, 48 lines a page.
constexpr PageMetrics TallPage{2 * PrintMargin + 100, 1000, 20};

StringList Print(const StringList& lines, const PageMetrics& page) {
    FakeCanvas canvas;
    PrintText(lines, page, canvas);
    return canvas.printed;
}

}  // namespace

TEST(PrintText, EmptyTextPrintsNothing) {
    EXPECT_TRUE(Print({}, SmallPage).empty());
}

TEST(PrintText, EmptyLinesTakeOneBlankLineEach) {
    EXPECT_EQ(Print({"", "a", ""}, TallPage), (StringList{"0: ", "20:a", "40: "}));
}

TEST(PrintText, CutsWideLinesIntoTheLongestStartsThatFit) {
    const std::string tens(10, '*');
    StringList expected;
    for (int k = 0; k < 20; ++k) expected.push_back(std::to_string(20 * k) + ":" + tens);
    EXPECT_EQ(Print({std::string(200, '*')}, TallPage), expected);

    EXPECT_EQ(Print({"0123456789abcdefghijKLMNO", "x"}, TallPage),
              (StringList{"0:0123456789", "20:abcdefghij", "40:KLMNO", "60:x"}));
    // Characters are never split, whatever their byte length.
    EXPECT_EQ(Print({"ééééééééééàà"}, TallPage), (StringList{"0:éééééééééé", "20:àà"}));
}

TEST(PrintText, TabsJumpToTheStopsFromTheLeftEdge) {
    EXPECT_EQ(Print({"\tab", "ab\tcd\tef", "a\t\tb"}, TallPage),
              (StringList{"0:\tab",
                          "20:ab\tcd",    // the second tab would reach 120, beyond the width
                          "40:\tef",      // the rest starts again at the margin
                          "60:a\t",       // the next tab too would reach 120
                          "80:\tb"}));
}

TEST(PrintText, BeginsANewPageOnlyForWhatRemains) {
    // A page exactly full, then nothing: no page after it.
    EXPECT_EQ(Print({"1", "2", "3"}, SmallPage), (StringList{"0:1", "20:2", "40:3"}));
    // A page full, then more lines: the next page begins before them, at the top.
    EXPECT_EQ(Print({"1", "2", "3", "4", "", "6", "7"}, SmallPage),
              (StringList{"0:1", "20:2", "40:3", "page", "0:4", "20: ", "40:6", "page", "0:7"}));
    // A line that runs over a page boundary goes on at the top of the next page.
    EXPECT_EQ(Print({"a", "0123456789abcdefghijKLMNOPQRSTuv"}, SmallPage),
              (StringList{"0:a", "20:0123456789", "40:abcdefghij", "page", "0:KLMNOPQRST", "20:uv"}));
}

TEST(PrintText, EndsEvenWhenNothingFitsOrPagesAreTooShort) {
    // Not one character fits between the margins: one character a printed line.
    const PageMetrics narrow{2 * PrintMargin + 5, 1000, 20};
    EXPECT_EQ(Print({"aé\t", ""}, narrow), (StringList{"0:a", "20:é", "40:\t", "60: "}));
    // Room for less than one line after the two spare ones: one line a page.
    const PageMetrics shortPage{2 * PrintMargin + 100, 30, 20};
    EXPECT_EQ(Print({"a", "b"}, shortPage), (StringList{"0:a", "page", "0:b"}));
    // No line height at all is taken as 1.
    const PageMetrics flat{2 * PrintMargin + 100, 4, 0};
    EXPECT_EQ(Print({"a", "b", "c"}, flat), (StringList{"0:a", "1:b", "page", "0:c"}));
}
