// The text toolbox: UTF-8 reading and the integer readers, on bytes of every kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "text/calendar.h"
#include "text/integers.h"
#include "text/strings.h"
#include "text/utf8.h"

namespace {

// The ill-formed rows sit at the edges of what UTF-8 allows: U+10FFFF passes and the next code
// point, F4 90 80 80, fails. An overlong form has the right lead and continuation bytes yet fails,
// so checking the bit pattern alone would not pass this table.
TEST(Utf8, WellFormedTextOnly) {
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ascii", true},
        {"caf\xC3\xA9", true},                  // é
        {"\xE2\x82\xAC", true},                 // €
        {"\xF0\x9F\x98\x80", true},             // U+1F600
        {"\xF4\x8F\xBF\xBF", true},             // U+10FFFF
        {"caf\xE9", false},                     // Windows-1252 é
        {"\xC3", false},                        // cut short
        {"\xE2\x82", false},
        {"\xC0\xAF", false},                    // overlong "/"
        {"\xE0\x80\xAF", false},                // overlong
        {"\xF0\x80\x80\xAF", false},            // overlong
        {"\xED\xA0\x80", false},                // surrogate
        {"\xF4\x90\x80\x80", false},            // beyond U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},                        // lone continuation byte
        {"\xC3\x28", false},                    // bad continuation byte
    };
    // PrintToString escapes the bytes that are not printable, so a failure on broken UTF-8 still
    // shows which row it was.
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}


// Stepping must be reversible: from `at` forward to `end`, and from `end` back to the same `at`,
// even over broken bytes. In "caf\xE9" the step from 3 ends at 4, and the step back from 4 lands
// on 3 again.
TEST(Utf8, CharactersAreSteppedWhateverTheBytes) {
    const struct {
        std::string text;
        // Offsets in bytes. The two ends differ only for the overlong row: its lead byte E0
        // announces three bytes, so `end` is 3, while the well-formed reading gives up after one.
        std::size_t at, end, wellFormedEnd;
        char32_t codePoint;
    } cases[] = {
        {"a\xC3\xA9" "b", 1, 3, 3, U'\u00E9'},
        {"\xE2\x82\xAC", 0, 3, 3, U'\u20AC'},
        {"\xF0\x9F\x98\x80", 0, 4, 4, U'\U0001F600'},
        {"caf\xE9", 3, 4, 4, U'\uFFFD'},          // Windows-1252 "é": one byte
        {"\xE9t\xE9", 0, 1, 1, U'\uFFFD'},
        {"\x80\x80", 0, 1, 1, U'\uFFFD'},         // a stray continuation byte is a character of its own
        {"\xC3", 0, 1, 1, U'\uFFFD'},              // cut short
        {"\xE0\x80\xAF", 0, 3, 1, U'\uFFFD'},     // overlong: as announced, but not well formed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CharacterEnd(c.text, c.at), c.end) << testing::PrintToString(c.text);
        EXPECT_EQ(PreviousCharacterStart(c.text, c.end), c.at) << testing::PrintToString(c.text);
        EXPECT_EQ(WellFormedCharacterEnd(c.text, c.at), c.wellFormedEnd) << testing::PrintToString(c.text);
        EXPECT_EQ(DecodeCharacter(c.text, c.at).codePoint, c.codePoint) << testing::PrintToString(c.text);
    }
}

// One text goes through four readers, from the strictest use to the loosest. A sign stops
// ReadDigits, leading spaces stop ReadStrictInteger as well, and only ReadSystemInteger takes
// "$1F" and "0x10" as hexadecimal. A trailing space is refused by all four.
TEST(IntegerReaders, EachReadsItsOwnForm) {
    using R = std::optional<std::int64_t>;
    const std::int64_t wide = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* text;
        // An empty value means the reader must refuse the text. The system column is also empty
        // for 2147483648, one past the 32-bit maximum, but holds -2147483648, which still fits.
        R strict, digits, spaced, system;
    } cases[] = {
        {"42", 42, 42, 42, 42},
        {"+42", 42, {}, 42, 42},
        {"-42", -42, {}, -42, -42},
        {"  42", {}, {}, 42, 42},
        {"42 ", {}, {}, {}, {}},
        {"+-1", {}, {}, {}, {}},
        {"", {}, {}, {}, {}},
        {"-", {}, {}, {}, {}},
        {"$1F", {}, {}, {}, 31},
        {"0x10", {}, {}, {}, 16},
        {"007", 7, 7, 7, 7},
        {"2147483648", 2147483648, 2147483648, 2147483648, {}},
        {"-2147483648", -2147483648LL, {}, -2147483648LL, -2147483648LL},
        {"9223372036854775808", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        // The lowest 64-bit value is written -wide - 1 because its positive counterpart does not
        // fit in the type.
        EXPECT_EQ(ReadStrictInteger(c.text, -wide - 1, wide), c.strict) << c.text;
        EXPECT_EQ(ReadDigits(c.text, wide), c.digits) << c.text;
        EXPECT_EQ(ReadSpacedInteger(c.text), c.spaced) << c.text;
        const auto system = ReadSystemInteger(c.text);
        EXPECT_EQ(system ? R(*system) : R(), c.system) << c.text;
    }
    // One past the given maximum is refused, not cut down to it.
    EXPECT_EQ(ReadStrictInteger("100", 0, 99), std::nullopt);
    EXPECT_EQ(ReadDigits("65536", 65535), std::nullopt);
}

// The three Februaries cover the leap year rule: 2024 divides by 4, 1900 by 100 but not by 400,
// 2000 by 400. A month that does not exist has 0 days.
TEST(Calendar, DaysOfEachMonth) {
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 4), 30);
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
    EXPECT_TRUE(IsValidDate(2024, 2, 29));
    EXPECT_FALSE(IsValidDate(2023, 2, 29));
    EXPECT_FALSE(IsValidDate(2023, 0, 1));
}

TEST(Calendar, FileTimeTicksAndSecondsSince1970) {
    const struct {
        std::int64_t ticks, seconds;
    } cases[] = {
        {0, -SecondsFrom1601To1970},                          // 1 January 1601
        {SecondsFrom1601To1970 * TicksPerSecond, 0},          // 1 January 1970
        {SecondsFrom1601To1970 * TicksPerSecond + 9'999'999, 0},   // the fraction is dropped
        {SecondsFrom1601To1970 * TicksPerSecond - 1, -1},     // rounded down before 1970
        {(SecondsFrom1601To1970 + 1'765'000'000) * TicksPerSecond, 1'765'000'000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecondsSince1970FromTicks(c.ticks), c.seconds) << c.ticks;
        // The round trip starts from the seconds, since ticks lose their fraction: 9,999,999 ticks
        // after 1970 read as second 0, which goes back to the first tick of that second.
        EXPECT_EQ(SecondsSince1970FromTicks(TicksFromSecondsSince1970(c.seconds)), c.seconds) << c.seconds;
    }
    // A literal, so that the constants used in the table are checked too: 11,644,473,600 seconds
    // times 10,000,000 ticks.
    EXPECT_EQ(TicksFromSecondsSince1970(0), 116'444'736'000'000'000);
    EXPECT_EQ(SecondsSince1970({1970, 1, 2}), 86400);
    // Beyond what ticks can count: the nearest end.
    EXPECT_EQ(TicksFromSecondsSince1970(std::numeric_limits<std::int64_t>::max()), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(TicksFromSecondsSince1970(std::numeric_limits<std::int64_t>::min()), std::numeric_limits<std::int64_t>::min());
}

TEST(Strings, AsciiLettersOnlyChangeCase) {
    EXPECT_EQ(LowerAscii("FEAT MLSD Type=Dir;"), "feat mlsd type=dir;");
    EXPECT_EQ(LowerAscii("ÃTÃ É"), "ÃtÃ É");   // É in UTF-8 and in Windows-1252 stay
    // The characters just outside the two letter ranges: "@" and "[" stand around A to Z, "`" and
    // "{" around a to z. A bound wrong by one would change one of them.
    EXPECT_EQ(LowerAscii("@[`{"), "@[`{");
    const struct {
        const char* text;
        const char* end;
        bool ends;
    } cases[] = {
        {"rapport.rap", ".rap", true},   {"RAPPORT.RAP", ".rap", true}, {"a.Csv", ".CSV", true},
        {"rapport.rap.txt", ".rap", false}, {"rap", ".rap", false},      {"", "", true},
        {"x.rÃp", ".rÃ¡p", false},   // only ASCII letters are folded
    };
    // The row "rap" is shorter than the ending sought, so the length has to be considered before
    // the last characters are compared. An empty ending fits even an empty text.
    for (const auto& c : cases) EXPECT_EQ(EndsWithIgnoringAsciiCase(c.text, c.end), c.ends) << c.text;
    EXPECT_TRUE(StartsWithIgnoringAsciiCase("FTP://h\xC3\xB4te", "ftp://"));
    EXPECT_FALSE(StartsWithIgnoringAsciiCase("ftp:/", "ftp://"));
    EXPECT_FALSE(StartsWithIgnoringAsciiCase("sftp://h", "ftp://"));
}

TEST(IntegerReaders, HexadecimalDigitsBothWays) {
    const std::string digits = "0123456789abcdef";
    for (unsigned value = 0; value < 16; ++value) {
        EXPECT_EQ(LowerHexDigit(value), digits[value]);
        EXPECT_EQ(LowerAscii(CapitalHexDigit(value)), digits[value]);
        EXPECT_EQ(HexDigitValue(LowerHexDigit(value)), static_cast<int>(value));
        EXPECT_EQ(HexDigitValue(CapitalHexDigit(value)), static_cast<int>(value));
    }
    // The loop lowers the capital digit before comparing it, so it would also pass if small
    // letters came back; this line pins the capital.
    EXPECT_EQ(CapitalHexDigit(10), 'A');
    // Mostly the neighbours of the three digit ranges, such as "/" before "0" and ":" after "9".
    // The answer is -1 because 0 is a digit's value.
    for (const char other : {'g', 'G', '/', ':', '@', '`', ' ', '\0'}) EXPECT_EQ(HexDigitValue(other), -1) << other;
}

TEST(Strings, TrimmedDropsSpacesAndControlCharacters) {
    EXPECT_EQ(Trimmed(" \t PASSIVE\r\n"), "PASSIVE");
    EXPECT_EQ(Trimmed("  "), "");
    EXPECT_EQ(Trimmed("a b"), "a b");
}

TEST(Strings, StringListsEndAtANulOurOwnFilesDoNot) {
    // The length is given because a string built from the literal alone would end at the NUL.
    const std::string text("un\r\nde\0ux\rtrois\ndernier\r\n", 25);
    EXPECT_EQ(SplitTextLines(text), (StringList{"un", "de"}));
    // CR LF, a lone CR and a lone LF each end one line, and the break at the very end adds no
    // empty line.
    EXPECT_EQ(SplitAllTextLines(text), (StringList{"un", std::string("de\0ux", 5), "trois", "dernier"}));
}

}  // namespace

// Spaces already typed are replaced, none is added: "a:b" has no space before its colon and stays
// as it is, and a space that is already non-breaking is not doubled.
TEST(WithNonBreakingSpaces, BeforeTheHighMarksAndInsideTheQuotes) {
    const std::pair<const char*, const char*> cases[] = {
        {"Nouveaux : 2", "Nouveaux\u00A0: 2"},
        {"Le dossier « D:\\A » est introuvable !", "Le dossier «\u00A0D:\\A\u00A0» est introuvable\u00A0!"},
        {"Vraiment ? Oui.", "Vraiment\u00A0? Oui."},
        {"C:\\x a:b", "C:\\x a:b"},
        {"déjà\u00A0: fait", "déjà\u00A0: fait"},
        {"", ""},
    };
    for (const auto& [text, typed] : cases) EXPECT_EQ(WithNonBreakingSpaces(text), typed) << text;
}
