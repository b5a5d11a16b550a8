// Fuzz target of the FTP reply reader: any bytes a server may send on the control connection.
// The first input byte chooses how the rest is cut into pieces; the reader must give the same
// replies (and the same refusal) whatever the cuts, keep within its bounds, the data-port
// parsers must give ports in range or nothing, and the FEAT readers only MLST facts of a reply
// that offers MLSD.
//
// Built with libFuzzer (-fsanitize=fuzzer -DVARNOLET_LIBFUZZER) it is an ordinary fuzz target.
// Built with g++ it has a driver of its own: with file arguments it runs each file once; without,
// it runs a fixed number of inputs from a seeded generator. Either way it writes a GoogleTest-style
// result file when given --gtest_output=xml:PATH, so the test run counts it like the other tests.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ftp/ftp_reply.h"

namespace {

struct Outcome {
    std::vector<FtpReply> replies;
    std::string refusal;   // empty when every byte was accepted
};

Outcome Read(std::string_view bytes, unsigned cutSeed) {
    Outcome outcome;
    FtpReplyReader reader;
    std::size_t at = 0;
    unsigned cut = cutSeed;
    try {
        while (at < bytes.size()) {
            // Piece lengths 1 to 16, or the whole rest when the seed is 0.
            const std::size_t piece = cutSeed == 0 ? bytes.size() - at : 1 + (cut = cut * 1103515245u + 12345u) % 16;
            reader.Feed(bytes.substr(at, piece));
            at += piece;
            while (auto reply = reader.Next()) outcome.replies.push_back(std::move(*reply));
        }
    } catch (const FtpError& error) {
        outcome.refusal = error.what();
        while (auto reply = reader.Next()) outcome.replies.push_back(std::move(*reply));
    }
    return outcome;
}

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz-ftp-replies: %s\n", what);
    std::abort();
}

void CheckReply(const FtpReply& reply) {
    Require(reply.code >= 100 && reply.code <= 599, "reply code out of range");
    Require(!reply.lines.empty(), "reply without lines");
    std::size_t bytes = 0;
    for (const auto& line : reply.lines) {
        Require(line.size() <= MaxReplyLineBytes, "line beyond its bound");
        Require(line.find('\n') == std::string::npos && line.find('\0') == std::string::npos, "line end inside a line");
        bytes += line.size() + 1;
    }
    Require(bytes <= MaxReplyBytes, "reply beyond its bound");
    Require(std::to_string(reply.code) == reply.lines.front().substr(0, 3), "first line does not start with the code");
    Require(reply.Text().size() <= bytes, "text longer than the reply");
    for (const auto port : {PassiveReplyPort(reply), ExtendedPassiveReplyPort(reply)})
        Require(!port || (*port >= 1 && *port <= 65535), "data port out of range");
    // The facts to turn on are some of type, size and modify, in that order, of a server offering MLSD.
    const std::string facts = MlstFactsToTurnOn(reply);
    Require(facts.empty() || FeaturesOfferMlsd(reply), "MLST facts of a reply that offers no MLSD");
    const char* const inOrder[] = {"", "type;", "size;", "modify;", "type;size;", "type;modify;", "size;modify;",
                                   "type;size;modify;"};
    Require(std::find(std::begin(inOrder), std::end(inOrder), facts) != std::end(inOrder),
            "MLST facts other than type, size and modify");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Outcome whole = Read(bytes, 0);
    const Outcome cut = Read(bytes, data[0] | 1u);
    Require(whole.refusal == cut.refusal, "the cuts changed the refusal");
    Require(whole.replies.size() == cut.replies.size(), "the cuts changed the replies");
    for (std::size_t i = 0; i < whole.replies.size(); ++i) {
        Require(whole.replies[i].code == cut.replies[i].code && whole.replies[i].lines == cut.replies[i].lines,
                "the cuts changed a reply");
        CheckReply(whole.replies[i]);
    }
    return 0;
}

#ifndef VARNOLET_LIBFUZZER
namespace {

// Inputs made of the pieces replies are built of, so that most of them reach deep into the reader.
std::string GeneratedInput(std::mt19937& random) {
    static const std::vector<std::string> pieces = {
        "220", "227", "229", "150", "226", "421", "999", "22", "-", " ", "\r\n", "\n", "\r", "(", ")", ",",
        "|", "|||", "0", "1", "255", "256", "65535", "99999", "Entering Passive Mode ", "\xC3\xA9", "\xE9", std::string(1, '\0'),
        std::string(MaxReplyLineBytes - 8, 'x'), "(127,0,0,1,4,1)", "(|||2121|)",
        "211", " MLST ", " mlsd", "type", "size*", "modify", "*", ";", "Modify*;",
    };
    std::string input(1, static_cast<char>(random()));
    const std::size_t count = random() % 64;
    for (std::size_t i = 0; i < count; ++i) {
        if (random() % 8 == 0)
            input += static_cast<char>(random());
        else
            input += pieces[random() % pieces.size()];
    }
    return input;
}

void WriteResult(const std::string& path) {
    if (path.empty()) return;
    const std::filesystem::path file(path);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<testsuites tests=\"1\" failures=\"0\" disabled=\"0\" errors=\"0\" name=\"AllTests\">\n"
        << "  <testsuite name=\"FtpRepliesFuzz\" tests=\"1\" failures=\"0\" disabled=\"0\" skipped=\"0\" errors=\"0\">\n"
        << "    <testcase name=\"Replies\" status=\"run\" result=\"completed\" classname=\"FtpRepliesFuzz\" />\n"
        << "  </testsuite>\n</testsuites>\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string xmlOption = "--gtest_output=xml:";
    std::string resultPath;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with(xmlOption))
            resultPath = argument.substr(xmlOption.size());
        else
            files.push_back(argument);
    }
    int runs = 0;
    for (const auto& name : files) {
        std::ifstream in(name, std::ios::binary);
        if (!in) {
            std::cerr << "fuzz-ftp-replies: cannot read " << name << "\n";
            return 2;
        }
        std::stringstream content;
        content << in.rdbuf();
        const std::string input = content.str();
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        ++runs;
    }
    if (files.empty()) {
        std::mt19937 random(20240229);
        for (; runs < 6000; ++runs) {
            const std::string input = GeneratedInput(random);
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        }
    }
    WriteResult(resultPath);
    std::cout << runs << " entrées lues sans défaut.\n";
    return 0;
}
#endif
