// Names that UTF-8 cannot hold exactly, escaped and read back: one path for one file.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/name_escape.h"

namespace {

TEST(NameEscape, ServerBytesComeBackExactly) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"plain.txt", "plain.txt"},                             // ordinary names as they are
        {"r\xC3\xA9sum\xC3\xA9.doc", "r\xC3\xA9sum\xC3\xA9.doc"},
        {"<b>.txt", "<b>.txt"},                                 // a "<" that starts no escape
        {"a<1>b<ABC>c<e9>", "a<1>b<ABC>c<e9>"},                 // neither do other digit counts, small letters
        {"r\xE9sum\xE9.doc", "r<E9>sum<E9>.doc"},               // Windows-1252
        {"\xC3\xA9\xE9", "\xC3\xA9<E9>"},                       // UTF-8 and a byte that is none
        {"\xC3", "<C3>"},                                       // cut short
        {"\xED\xA0\x80", "<ED><A0><80>"},                       // an encoded surrogate is no UTF-8
        {"\xEF\xBF\xBD.txt", "\xEF\xBF\xBD.txt"},               // a real U+FFFD
        {"<E9>.txt", "<3C>E9>.txt"},                            // a real name that reads as an escape
        {"<3C>", "<3C>3C>"},
        {"<D800>x", "<3C>D800>x"},
        {"<#1F>x", "<3C>#1F>x"},
        {"<<E9>", "<<3C>E9>"},                                  // only the "<" that starts one
        {"<\xE9>", "<<E9>>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapedNameOfBytes(c.bytes), c.text) << testing::PrintToString(c.bytes);
        EXPECT_EQ(BytesOfEscapedName(c.text), c.bytes) << c.text;
        EXPECT_EQ(HoldsNameEscape(c.text), c.text != c.bytes) << c.text;
    }
}

TEST(NameEscape, EveryServerByteAndPairOfBytesGoesBack) {
    for (unsigned first = 0; first < 256; ++first)
        for (const unsigned second : {0x3Cu, 0x41u, 0x80u, 0xA9u, 0xE9u}) {
            const std::string bytes{static_cast<char>(first), static_cast<char>(second), '>'};
            EXPECT_EQ(BytesOfEscapedName(EscapedNameOfBytes(bytes)), bytes) << testing::PrintToString(bytes);
        }
}

TEST(NameEscape, LocalNamesWithLoneSurrogatesComeBackExactly) {
    const struct {
        std::u16string units;
        std::string text;
    } cases[] = {
        {u"plain.txt", "plain.txt"},
        {u"caf\u00E9 \u20AC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {u"\U0001F600.png", "\xF0\x9F\x98\x80.png"},                      // a pair is one character
        {std::u16string{u'a', char16_t(0xD800), u'b'}, "a<D800>b"},        // a high surrogate alone
        {std::u16string{char16_t(0xDC00), u'.', u't'}, "<DC00>.t"},        // a low one alone
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "<DC00><D800>"},   // in the wrong order
        {std::u16string{char16_t(0xD83D)}, "<D83D>"},                      // cut at the end
        {u"\uFFFDt\uFFFD.txt", "\xEF\xBF\xBDt\xEF\xBF\xBD.txt"},           // a real U+FFFD
        {u"<D800>", "<3C>D800>"},                                          // reads as an escape
        {u"a<b>", "a<b>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapedNameOfUtf16(c.units), c.text) << c.text;
        EXPECT_EQ(Utf16OfEscapedName(c.text), c.units) << c.text;
    }
    // The two names that a replacement character would make one stay two.
    EXPECT_NE(EscapedNameOfUtf16(std::u16string{char16_t(0xD800)}), EscapedNameOfUtf16(u"\uFFFD"));
}

TEST(NameEscape, TextsThatNoNameGivesAreRefused) {
    EXPECT_EQ(BytesOfEscapedName("a<D800>"), std::nullopt);      // a unit is no server byte
    EXPECT_EQ(BytesOfEscapedName("<#12>a"), std::nullopt);
    EXPECT_EQ(Utf16OfEscapedName("a<E9>"), std::nullopt);        // a byte is no local character
    EXPECT_EQ(Utf16OfEscapedName("caf\xE9"), std::nullopt);      // not UTF-8
    EXPECT_EQ(Utf16OfEscapedName("a<#12>b"), std::nullopt);      // an identity only in front
}

TEST(NameEscape, AnIdentityInFrontOfANameTellsTwinsApart) {
    const std::string name = "\xEF\xBF\xBDt\xEF\xBF\xBD.txt";
    const std::string first = NameWithFileIdentity(0xA7E359, name);
    EXPECT_EQ(first, "<#A7E359>" + name);
    EXPECT_NE(first, NameWithFileIdentity(0xA7E35A, name));
    EXPECT_EQ(NameWithFileIdentity(0, "x"), "<#0>x");
    EXPECT_EQ(NameWithFileIdentity(~std::uint64_t(0), "x"), "<#FFFFFFFFFFFFFFFF>x");
    const auto identity = FileIdentityOfEscapedName(first);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->id, 0xA7E359u);
    EXPECT_EQ(first.substr(identity->nameStart), name);
    EXPECT_EQ(Utf16OfEscapedName(first), u"\uFFFDt\uFFFD.txt");
    EXPECT_TRUE(HoldsNameEscape(first));
    EXPECT_FALSE(FileIdentityOfEscapedName(name));
    EXPECT_FALSE(FileIdentityOfEscapedName("<#12345678901234567>x"));   // beyond 64 bits
}

}  // namespace
