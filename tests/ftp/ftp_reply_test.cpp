/*
 * Checks how the bytes of a server become FtpReply values and what is then read out of those
 * replies. ReadWhole and ReadByteByByte give an FtpReplyReader the same bytes in one piece or one
 * at a time, and both must frame them alike. The tests of reply text, data ports and features
 * build their replies through the same reader, so a fault in framing shows there too. The text
 * sent the other way, port arguments and command lines, is compared as exact strings.
 */
#include "ftp/ftp_reply.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// Drains the reader until Next() gives nothing. A reply whose last line has not come stays in the
// reader and can be completed by a later Feed().
std::vector<FtpReply> ReadAll(FtpReplyReader& reader) {
    std::vector<FtpReply> replies;
    while (auto reply = reader.Next()) replies.push_back(std::move(*reply));
    return replies;
}

std::vector<FtpReply> ReadWhole(const std::string& bytes) {
    FtpReplyReader reader;
    reader.Feed(bytes);
    return ReadAll(reader);
}

// Cuts the bytes at every possible place, even between CR and LF. Draining after each byte means
// that a reply given too early shows up as a shortened or extra one.
std::vector<FtpReply> ReadByteByByte(const std::string& bytes) {
    FtpReplyReader reader;
    std::vector<FtpReply> replies;
    for (const char c : bytes) {
        reader.Feed(std::string_view(&c, 1));
        for (auto& reply : ReadAll(reader)) replies.push_back(std::move(reply));
    }
    return replies;
}

struct Expected {
    int code;
    std::vector<std::string> lines;
};

// An empty `replies` means that the bytes are acceptable but complete no reply yet, which is not
// an error.
struct FramingCase {
    const char* what;
    std::string bytes;
    std::vector<Expected> replies;
};

class ReplyFraming : public testing::TestWithParam<FramingCase> {};

TEST_P(ReplyFraming, GivesTheSameRepliesWhateverTheCutsOfTheBytes) {
    const auto& c = GetParam();
    for (const auto& replies : {ReadWhole(c.bytes), ReadByteByByte(c.bytes)}) {
        // Stops the test here on a difference, because the loop below uses the same index in both
        // lists.
        ASSERT_EQ(replies.size(), c.replies.size());
        for (std::size_t i = 0; i < replies.size(); ++i) {
            EXPECT_EQ(replies[i].code, c.replies[i].code) << "reply " << i;
            EXPECT_EQ(replies[i].lines, c.replies[i].lines) << "reply " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyFraming,
    testing::Values(
        FramingCase{"single line", "220 Bienvenue\r\n", {{220, {"220 Bienvenue"}}}},
        FramingCase{"bare LF ends a line too", "220 Bienvenue\n", {{220, {"220 Bienvenue"}}}},
        FramingCase{"code alone", "200\r\n", {{200, {"200"}}}},
        FramingCase{"preliminary reply then final", "150 Ouverture\r\n226 Fini\r\n",
                    {{150, {"150 Ouverture"}}, {226, {"226 Fini"}}}},
        FramingCase{"multi-line ends only at the same code and a space",
                    "230-Bienvenue\r\n230-suite\r\n 230 retrait\r\n231 autre code\r\n230x\r\n230 Fin\r\n",
                    {{230, {"230-Bienvenue", "230-suite", " 230 retrait", "231 autre code", "230x", "230 Fin"}}}},
        FramingCase{"middle lines without code, blank line kept", "214-Aide\r\n\r\nLIST\r\n214 Fin\r\n",
                    {{214, {"214-Aide", "", "LIST", "214 Fin"}}}},
        FramingCase{"multi-line preliminary then final", "150-Ouverture\r\n150 en ASCII\r\n226 Fini\r\n",
                    {{150, {"150-Ouverture", "150 en ASCII"}}, {226, {"226 Fini"}}}},
        FramingCase{"a lone CR stays inside the line", "257 \"/a\rb\" courant\r\n", {{257, {"257 \"/a\rb\" courant"}}}},
        FramingCase{"unfinished reply gives nothing yet", "220-Bienvenue\r\n220 pas fin", {}}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in these names and wants them
        // distinct, so two `what` texts must not differ by punctuation alone. The cast matters
        // because isalnum is undefined for a negative char.
        std::string name;
        for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(FtpReplyReader, RefusesBytesThatCannotBeAReply) {
    const std::string longLine = "220 " + std::string(MaxReplyLineBytes, 'x') + "\r\n";
    // Each added line has 101 bytes, far below the bound of a line, and the opening "220-" is
    // never closed, so only the bound of the whole reply can stop it.
    std::string hugeReply = "220-début\n";
    while (hugeReply.size() <= MaxReplyBytes) hugeReply += std::string(100, 'y') + "\n";
    const struct {
        // A std::string, since two cases hold a NUL that a C string would end at; their s suffix
        // keeps it.
        std::string bytes;
        const char* message;
    } cases[] = {
        {"Bonjour\r\n", "une ligne ne commence pas par un code de réponse."},
        {"22 court\r\n", "une ligne ne commence pas par un code de réponse."},
        {"2200 long\r\n", "une ligne ne commence pas par un code de réponse."},
        {"620 hors des codes\r\n", "une ligne ne commence pas par un code de réponse."},
        {"220 a\0b\r\n"s, "octet nul."},
        {"220-a\r\n\0"s, "octet nul."},
        {longLine, "ligne de plus de 8 Kio."},
        {hugeReply, "réponse de plus de 64 Kio."},
    };
    for (const auto& c : cases) {
        FtpReplyReader reader;
        try {
            // The error has to come from Feed() itself: Next() is not called here.
            reader.Feed(c.bytes);
            ADD_FAILURE() << "accepted: " << c.bytes.substr(0, 40);
        } catch (const FtpError& error) {
            EXPECT_EQ(error.what(), std::string("Réponse du serveur incorrecte : ") + c.message);
        }
    }
}

TEST(FtpReplyReader, KeepsALongestLineThatFitsTheBound) {
    // The four bytes of "220 " and the rest make exactly MaxReplyLineBytes, so the CR LF that
    // follows must not count towards the bound.
    const std::string line = "220 " + std::string(MaxReplyLineBytes - 4, 'x');
    const auto replies = ReadWhole(line + "\r\n");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].lines[0], line);
}

// Only a line that starts with the code loses it: the middle line has none and keeps its two
// leading spaces. A reply of the code alone has an empty text.
TEST(FtpReply, TextLeavesOutTheCodesOfItsLines) {
    const auto replies = ReadWhole("530-Connexion refusée\r\n  pour cet utilisateur\r\n530 Au revoir.\r\n331 Mot de passe ?\r\n");
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].Text(), "Connexion refusée\n  pour cet utilisateur\nAu revoir.");
    EXPECT_EQ(replies[0].FirstLineText(), "Connexion refusée");
    EXPECT_EQ(replies[1].Text(), "Mot de passe ?");
    EXPECT_EQ(ReadWhole("215\r\n")[0].FirstLineText(), "");
}

// The line must be a complete reply by itself: with "227-" nothing would be framed and at(0) would
// throw.
FtpReply OneReply(const std::string& line) { return ReadWhole(line + "\r\n").at(0); }

// The port is the fifth number times 256 plus the sixth: 19,137 gives 4864 + 137 = 5001. The 2 of
// "Mode 2" is not one of the six. A number above 255, too long for an int, or a port of 0 gives no
// port, as does a code other than 227.
TEST(FtpReply, PassivePortComesFromTheLastTwoOfSixNumbers) {
    const struct {
        const char* line;
        std::optional<int> port;
    } cases[] = {
        {"227 Entering Passive Mode (192,168,1,2,19,137).", 19 * 256 + 137},
        {"227 Entering Passive Mode 127,0,0,1,4,1", 1025},
        {"227 Mode 2 (10,0,0,1,0,21)", 21},
        {"227 =10,0,0,1,255,255", 65535},
        {"227 (10,0,0,1,256,1)", std::nullopt},
        {"227 (10,0,0,1,0,0)", std::nullopt},
        {"227 (1,2,3,4,5)", std::nullopt},
        {"227 (1,2,3,4,99999999999999999999,1)", std::nullopt},
        {"227 Entering Passive Mode", std::nullopt},
        {"200 (10,0,0,1,4,1)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PassiveReplyPort(OneReply(c.line)), c.port) << c.line;
}

// The delimiter is whatever character is repeated around the port, but not a digit, hence no port
// from "(111211)". The two fields before the port must be empty, the closing parenthesis present,
// and the port within 1 to 65535.
TEST(FtpReply, ExtendedPassivePortSitsBetweenDelimiters) {
    const struct {
        const char* line;
        std::optional<int> port;
    } cases[] = {
        {"229 Entering Extended Passive Mode (|||6446|)", 6446},
        {"229 Mode (!!!21!)", 21},
        {"229 (|||65535|)", 65535},
        {"229 (|||0|)", std::nullopt},
        {"229 (|||65536|)", std::nullopt},
        {"229 (|||123456789012|)", std::nullopt},
        {"229 (|2|::1|21|)", std::nullopt},
        {"229 (|||21|", std::nullopt},
        {"229 (111211)", std::nullopt},
        {"227 (|||21|)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtendedPassiveReplyPort(OneReply(c.line)), c.port) << c.line;
}

TEST(FtpCommands, DataPortArguments) {
    EXPECT_EQ(PortArgument({127, 0, 0, 1}, 19 * 256 + 137), "127,0,0,1,19,137");
    EXPECT_EQ(ExtendedPortArgument(true, "::1", 50000), "|2|::1|50000|");
    EXPECT_EQ(ExtendedPortArgument(false, "10.0.0.1", 21), "|1|10.0.0.1|21|");
}

// A CR or LF inside a name would end the command, and "DELE b" would go out as a second one, so
// the line is refused rather than altered. Spaces belong to the name and stay, even at its ends.
TEST(FtpCommands, ALineBreakOrNulNeverReachesTheServer) {
    EXPECT_EQ(FtpCommandLine("QUIT"), "QUIT\r\n");
    EXPECT_EQ(FtpCommandLine("CWD", " deux  espaces "), "CWD  deux  espaces \r\n");
    EXPECT_EQ(FtpCommandLine("CWD", "café"), "CWD café\r\n");
    for (const auto& name : {"a\rDELE b"s, "a\nDELE b"s, "a\0b"s, "\n"s}) {
        EXPECT_TRUE(HoldsLineBreakOrNul(name));
        EXPECT_THROW(FtpCommandLine("CWD", name), FtpError);
    }
    EXPECT_FALSE(HoldsLineBreakOrNul("dossier \t avec tabulation"));
}

TEST(FtpFeatures, MlsdIsOfferedWithTheFeatureMlstOrMlsd) {
    const struct {
        std::string bytes;
        bool offered;
    } cases[] = {
        {"211-Features supported:\r\n EPRT\r\n MLST type*;perm*;size*;modify*;\r\n UTF8\r\n211 End FEAT.\r\n", true},
        {"211-Features:\r\n mlsd\r\n211 End\r\n", true},
        {"211-Features:\r\n EPRT\r\n EPSV\r\n MDTM\r\n PASV\r\n REST STREAM\r\n SIZE\r\n TVFS\r\n211 End\r\n", false},
        {"211 MLST is not a feature line\r\n", false},
        {"211-Features:\r\n MLSTX\r\n XMLST\r\n211 End\r\n", false},
    };
    for (const auto& c : cases) {
        const auto replies = ReadWhole(c.bytes);
        ASSERT_EQ(replies.size(), 1u) << c.bytes;
        EXPECT_EQ(FeaturesOfferMlsd(replies[0]), c.offered) << c.bytes;
    }
}

// One wanted fact (type, size or modify) without its star is enough to ask for all the wanted ones
// listed, because OPTS MLST replaces the whole selection: "type*;size;modify;" gives
// "type;size;modify;". Facts the server does not list are not asked for, and an empty result means
// there is nothing to turn on.
TEST(FtpFeatures, FactsOfMlsdThatAreOffTurnedOn) {
    const struct {
        std::string mlstLine;
        std::string turnOn;
    } cases[] = {
        {" MLST type*;perm*;size*;modify*;unique*;unix.mode;", ""},
        {" MLST type*;perm*;size;modify;", "type;size;modify;"},
        {" MLST Type*;Size*;Modify", "type;size;modify;"},
        {" MLST type;size*;unique*;", "type;size;"},
        {" MLST perm*;unique*;", ""},
        {" MLST sizd*;modify*;type*;", ""},
        {" MLST", ""},
        {" MDTM", ""},
    };
    for (const auto& c : cases) {
        const auto replies = ReadWhole("211-Features:\r\n EPSV\r\n" + c.mlstLine + "\r\n211 End\r\n");
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(MlstFactsToTurnOn(replies[0]), c.turnOn) << c.mlstLine;
    }
}

}  // namespace
