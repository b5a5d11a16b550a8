// "FTP Params.txt": its lines applied as far as they go, and written back with what follows them.
#include "ftp/ftp_params_file.h"

#include <gtest/gtest.h>

namespace {

TEST(FtpParamsFile, LinesAppliedAsFarAsTheyGo) {
    const FtpParams shown{"avant", false, "hote.avant", "2121", true, "8", {"vieille"}};
    struct Case {
        StringList lines;
        FtpParams expected;
    } cases[] = {
        // No line: nothing changes but the kept lines, which were those of another file.
        {{}, {"avant", false, "hote.avant", "2121", true, "8", {}}},
        {{"marie"}, {"marie", false, "hote.avant", "2121", true, "8", {}}},
        {{"marie", " PASSIVE \t"}, {"marie", true, "hote.avant", "2121", true, "8", {}}},
        {{"marie", "passive", "ftp.example.org"}, {"marie", false, "ftp.example.org", "2121", true, "8", {}}},
        // Four lines, written before the fifth and sixth existed: no encryption, one connection.
        {{"marie", "NOT PASSIVE", "h", "21"}, {"marie", false, "h", "21", false, "1", {}}},
        {{"marie", "PASSIVE", "h", "21", "TLS "}, {"marie", true, "h", "21", true, "1", {}}},
        {{"marie", "PASSIVE", "h", "21", "tls", "4"}, {"marie", true, "h", "21", false, "4", {}}},
        // What the fields hold is kept as it is; the chooser reads the numbers when it connects.
        {{"", "PASSIVE", "", "port", "NO TLS", "beaucoup"}, {"", true, "", "port", false, "beaucoup", {}}},
        {{"marie", "PASSIVE", "h", "21", "NO TLS", "1", "\xE0 garder", std::string("\0", 1), ""},
         {"marie", true, "h", "21", false, "1", {"\xE0 garder", std::string("\0", 1), ""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(RestoreFtpParams(c.lines, shown), c.expected) << testing::PrintToString(c.lines);
}

TEST(FtpParamsFile, WrittenLinesAreTheSixThenTheKeptOnes) {
    EXPECT_EQ(FtpParamsFileLines({}), (StringList{"", "PASSIVE", "", "21", "NO TLS", "1"}));
    const StringList file{"marie", "NOT PASSIVE", "ftp.example.org", "2121", "TLS", "16", "ligne future", ""};
    EXPECT_EQ(FtpParamsFileLines(RestoreFtpParams(file, {})), file);
}

}  // namespace
