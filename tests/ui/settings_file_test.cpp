/*
 * Checks the settings text in both directions, settings to lines and lines back to settings, along
 * with the splitting of a text into lines and the options the listing takes from the settings.
 * Lines count by position and are applied over the current settings, so a missing one among the
 * first four changes nothing. The window's place is optional and is dropped whole if malformed.
 */
#include "ui/settings_file.h"

#include <gtest/gtest.h>

TEST(SettingsFile, WrittenLines) {
    EXPECT_EQ(SettingsFileLines({}), (StringList{"0", "No Dates", "Extensions", "windows"}));
    EXPECT_EQ(SettingsFileLines({3, true, true, true}), (StringList{"3", "Dates", "No Extensions", "unix"}));
    EXPECT_EQ(SettingsFileLines({-1, false, false, false})[0], "-1");
}

// The number is brought into the range -1 to 3: "7" gives 3 and "-5" gives -1. An empty first line
// counts as 0. The other lines need the exact word, so "dates" or "Dates " means no dates.
TEST(SettingsFile, LinesAppliedOneByOne) {
    const DisplaySettings start{};
    // Differs from the start in all four values, so a setting that is kept can be told from one
    // that is reset.
    const DisplaySettings changed{2, true, true, true};
    struct Case {
        StringList lines;
        DisplaySettings current, expected;
    } cases[] = {
        {{}, start, start},
        {{"7", "Dates", "No Extensions", "unix"}, start, {3, true, true, true}},
        {{"-5", "No Dates", "Extensions", "windows"}, changed, {-1, false, false, false}},
        {{"1", "Dates"}, start, {1, true, false, false}},
        // A first line that is not an integer leaves the path form alone; the others are still read.
        {{"deux", "Dates", "No Extensions", "unix"}, changed, {2, true, true, true}},
        {{"", "Dates"}, start, {0, true, false, false}},
        {{"1.5"}, changed, changed},
        {{"+-1"}, changed, changed},
        {{"-+1"}, changed, changed},
        {{"- 1"}, changed, changed},
        {{"99999999999999999999"}, changed, changed},
        {{" 2", "dates", "no extensions", "UNIX"}, changed, {2, false, false, false}},
        {{"+1", "Dates ", "No Extensions", "unix", "extra"}, start, {1, false, true, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RestoreSettings(c.lines, c.current), c.expected) << ::testing::PrintToString(c.lines);
}

// "\r\n" is one break, but "\n\r" is two and leaves an empty line between. A final break opens no
// further line, and a null character ends the text.
TEST(StringList, LinesOfAText) {
    const std::pair<std::string, StringList> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {std::string("a\r\nb\0c\r\n", 8), {"a", "b"}},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(SplitTextLines(text), lines) << ::testing::PrintToString(text);
}

// The main window's place, kept on a fifth line only when the user moved or sized it.
TEST(SettingsFile, TheWindowsPlaceOnAnOptionalFifthLine) {
    const StringList four = {"0", "No Dates", "Extensions", "windows"};
    EXPECT_EQ(SettingsFileLines({}).size(), 4u);
    DisplaySettings moved{};
    // The first number may be negative, as here; below, 0 as the third or -4 as the fourth makes
    // the line no place.
    moved.window = WindowPlace{-8, 40, 1053, 794, false};
    StringList lines = four;
    lines.push_back("Window -8 40 1053 794");
    EXPECT_EQ(SettingsFileLines(moved), lines);
    EXPECT_EQ(RestoreSettings(lines, {}), moved);
    moved.window->maximized = true;
    lines.back() += " maximized";
    EXPECT_EQ(SettingsFileLines(moved), lines);
    EXPECT_EQ(RestoreSettings(lines, {}), moved);
    // Anything else on the fifth line is no place: the window starts where it always does.
    for (const char* fifth : {"", "extra", "Window 1 2 3", "Window 1 2 3 4 agrandie", "window 1 2 3 4", "Window 1 2 0 4",
                              "Window 1 2 3 -4", "Window 1  2 3 4", "Window 1 2 3 4 ", "Window 1 2 3 99999999999"}) {
        lines = four;
        lines.push_back(fifth);
        EXPECT_EQ(RestoreSettings(lines, {}).window, std::nullopt) << fifth;
    }
}

TEST(SettingsFile, TheLinesOfTheListingFollowTheSettings) {
    const DisplayOptions options = DisplayOptionsOf({RelativePath, true, true, true, WindowPlace{1, 2, 3, 4}}, true);
    EXPECT_EQ(options.pathForm, RelativePath);
    EXPECT_TRUE(options.showDates && options.hideExtensions && options.forwardSlashes && options.showDigests);
    // Joined, the two are empty only if both are.
    EXPECT_EQ(options.prefix + options.suffix, "");
    const DisplayOptions plain = DisplayOptionsOf({}, false);
    EXPECT_EQ(plain.pathForm, 0);
    EXPECT_FALSE(plain.showDates || plain.hideExtensions || plain.forwardSlashes || plain.showDigests);
}
