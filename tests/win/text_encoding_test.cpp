#include "win/text_encoding.h"

#include <gtest/gtest.h>
#include <windows.h>

TEST(TextEncoding, TextFilesUseTheAnsiCodePageWhenTheyCan) {
    ASSERT_EQ(GetACP(), 1252u) << "the tests run under a French locale";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, ""},
        {{""}, "\r\n"},
        {{"é", "b"}, "\xE9\r\nb\r\n"},
        {{"œuvre € « x »"}, "\x9C" "uvre \x80 \xAB x \xBB\r\n"},
        // A name the code page cannot hold: the whole file is UTF-8, after a byte-order mark.
        {{"a", "日本 Ω"}, "\xEF\xBB\xBF" "a\r\n日本 Ω\r\n"},
    };
    for (const auto& [lines, bytes] : cases) EXPECT_EQ(TextFileBytes(lines), bytes);
}

TEST(TextEncoding, LongTextsAreConvertedWholeAcrossPieces) {
    // Texts longer than the pieces that the conversion takes at a time (64 KiB), made of lines of
    // nine bytes with characters of two and three bytes, so that the pieces' ends fall inside them.
    std::string utf8, ansi;
    while (utf8.size() < 300000) {
        utf8 += "ab\u00e9\u20ac\r\n";   // a b é € CR LF
        ansi += "ab\xE9\x80\r\n";
    }
    for (const std::string lead : {"", "x", "xy"}) {
        std::string converted;
        EXPECT_TRUE(Utf8ToAnsi(lead + utf8, converted));
        EXPECT_EQ(converted, lead + ansi) << "after " << lead.size();
        EXPECT_EQ(TextFileBytesOfText(lead + utf8), lead + ansi) << "after " << lead.size();
    }
    // One character that the code page cannot hold, far into the text: the whole file is UTF-8.
    const std::string late = utf8 + "\u65e5\r\n";   // 日
    EXPECT_EQ(TextFileBytesOfText(late), "\xEF\xBB\xBF" + late);
    std::string spoiled = late;
    EXPECT_FALSE(Utf8ToAnsiInPlace(spoiled));
}

TEST(TextEncoding, ReadingBack) {
    EXPECT_EQ(TextFromFileBytes("\xE9t\xE9\r\n"), "été\r\n");
    EXPECT_EQ(TextFromFileBytes("\xEF\xBB\xBF" "日本"), "日本");
    EXPECT_EQ(TextFromFileBytes(""), "");
}

TEST(TextEncoding, Utf16RoundTrip) {
    const std::string text = "é日本🙂\\:";
    EXPECT_EQ(Utf8ToWide(text), L"é日本🙂\\:");
    EXPECT_EQ(WideToUtf8(Utf8ToWide(text)), text);
    EXPECT_EQ(WideToUtf8(L""), "");
}
