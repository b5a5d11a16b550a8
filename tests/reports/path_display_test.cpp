/*
 * Checks how a path is shortened to a given width: leading folders give way to "..." first, then
 * the drive, then everything but the file name. Width stands in for the measuring of text, so the
 * limits can be worked out by counting bytes.
 */
#include "reports/path_display.h"

#include <gtest/gtest.h>

namespace {

// Every byte is 10 units wide.
int Width(const std::string& text) { return static_cast<int>(text.size()) * 10; }

TEST(ShortenedPath, LeadingFoldersGiveWayOneAtATime) {
    const std::string path = "C:\\alpha\\beta\\gamma\\x.rap";   // 25 bytes
    // At 249 the whole path, 250 wide, is one unit too long; without alpha it takes 230. At 200
    // beta goes too, which leaves 180.
    const std::pair<int, const char*> cases[] = {
        {250, "C:\\alpha\\beta\\gamma\\x.rap"},
        {249, "C:\\...\\beta\\gamma\\x.rap"},
        {200, "C:\\...\\gamma\\x.rap"},
        {150, "C:\\...\\x.rap"},
        {110, "...\\x.rap"},
        {80, "x.rap"},
        {10, "x.rap"},   // the name is never cut
    };
    for (const auto& [maxWidth, expected] : cases) EXPECT_EQ(ShortenedPath(path, maxWidth, Width), expected) << maxWidth;
}

TEST(ShortenedPath, AServerAndShareAreTheDriveOfANetworkPath) {
    const std::string path = "\\\\serveur\\partage\\alpha\\beta\\gamma\\x.rap";   // 40 bytes
    // Server and share go together: with them the shortest form takes 270, so at 260 both are
    // dropped.
    const std::pair<int, const char*> cases[] = {
        {400, "\\\\serveur\\partage\\alpha\\beta\\gamma\\x.rap"},
        {399, "\\\\serveur\\partage\\...\\beta\\gamma\\x.rap"},
        {370, "\\\\serveur\\partage\\...\\gamma\\x.rap"},
        {320, "\\\\serveur\\partage\\...\\x.rap"},
        {260, "...\\x.rap"},
        {80, "x.rap"},
    };
    for (const auto& [maxWidth, expected] : cases) EXPECT_EQ(ShortenedPath(path, maxWidth, Width), expected) << maxWidth;
}

TEST(ShortenedPath, APathWithoutFoldersStaysWhole) {
    EXPECT_EQ(ShortenedPath("rapport.rap", 10, Width), "rapport.rap");
    EXPECT_EQ(ShortenedPath("C:\\rapport.rap", 50, Width), "rapport.rap");
}

}  // namespace
