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
