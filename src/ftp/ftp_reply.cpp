/*
 * Turns the bytes of an FTP control connection into replies, reads ports and features out of them,
 * and builds the commands and arguments that go the other way. The reader keeps its state between
 * calls, so a line or a reply may arrive in pieces: Feed cuts lines, TakeLine gathers them into
 * the current reply, and Finish queues it for Next. Bytes that break the reply format or its size
 * bounds throw FtpError, while the functions that look for a port or a feature return an empty
 * result when they find none.
 */
#include "ftp/ftp_reply.h"

#include <algorithm>

#include "text/strings.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "ddd" at the start of the line, a valid reply code (1xx to 5xx).
std::optional<int> LeadingCode(std::string_view line) {
    if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) return std::nullopt;
    if (line[0] < '1' || line[0] > '5') return std::nullopt;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// The line without "ddd " or "ddd-" when it starts with the reply's own code.
std::string_view WithoutCode(std::string_view line, int code) {
    // A line without a code gives nullopt, which equals no number, so the inner lines of a long
    // reply come back whole.
    if (LeadingCode(line) != code) return line;
    if (line.size() == 3) return {};
    if (line[3] == ' ' || line[3] == '-') return line.substr(4);
    // A fourth character other than a space or hyphen belongs to the text: "2270 files" in a 227
    // reply stays whole.
    return line;
}

[[noreturn]] void ThrowIncorrect(const char* why) {
    throw FtpError(std::string("Réponse du serveur incorrecte : ") + why);
}

// A decimal number of 1 to `maxDigits` digits at `at`, moving `at` past it.
std::optional<int> ReadNumber(std::string_view text, std::size_t& at, std::size_t maxDigits) {
    std::size_t digits = 0;
    int value = 0;
    while (at < text.size() && IsDigit(text[at])) {
        // The digit bound also keeps value from overflowing; leading zeros count as digits.
        if (++digits > maxDigits) return std::nullopt;
        value = value * 10 + (text[at++] - '0');
    }
    if (digits == 0) return std::nullopt;
    return value;
}

// Six numbers 0..255 joined by commas, starting at `at`; the port of the last two.
std::optional<int> PortOfSixNumbers(std::string_view text, std::size_t at) {
    int numbers[6];
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != ',') return std::nullopt;
            ++at;
        }
        const auto number = ReadNumber(text, at, 3);
        if (!number || *number > 255) return std::nullopt;
        numbers[i] = *number;
    }
    // The high byte comes first: 19,137 gives 19 * 256 + 137 = 5001.
    const int port = numbers[4] * 256 + numbers[5];
    if (port == 0) return std::nullopt;
    return port;
}

}  // namespace

std::string FtpReply::Text() const {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += WithoutCode(lines[i], code);
    }
    return text;
}

std::string FtpReply::FirstLineText() const {
    return lines.empty() ? std::string() : std::string(WithoutCode(lines.front(), code));
}

void FtpReplyReader::Feed(std::string_view bytes) {
    for (const char c : bytes) {
        if (c == '\0') ThrowIncorrect("octet nul.");
        if (c == '\n') {
            if (!line_.empty() && line_.back() == '\r') line_.pop_back();
            // Tested once the CR is gone, so a line of exactly the bound passes with either line
            // end.
            if (line_.size() > MaxReplyLineBytes) ThrowIncorrect("ligne de plus de 8 Kio.");
            TakeLine(std::move(line_));
            // A moved-from string has no promised content; clearing it makes the next line start
            // empty.
            line_.clear();
            continue;
        }
        // One byte more than the bound may be the CR of the line end.
        if (line_.size() > MaxReplyLineBytes) ThrowIncorrect("ligne de plus de 8 Kio.");
        line_ += c;
    }
}

// Feeds one line at a time and stops right after the line that completes a final reply. The count
// returned tells the caller where the untouched bytes begin. It is 0 when a final reply is already
// waiting, so take that one with Next first.
std::size_t FtpReplyReader::FeedUntilFinalReply(std::string_view bytes) {
    const auto holdsFinal = [this] {
        return std::any_of(complete_.begin(), complete_.end(), [](const FtpReply& reply) { return !reply.IsPreliminary(); });
    };
    std::size_t taken = 0;
    while (taken < bytes.size() && !holdsFinal()) {
        const std::size_t lineEnd = bytes.find('\n', taken);
        const std::size_t end = lineEnd == std::string_view::npos ? bytes.size() : lineEnd + 1;
        Feed(bytes.substr(taken, end - taken));
        taken = end;
    }
    return taken;
}

std::optional<FtpReply> FtpReplyReader::Next() {
    if (complete_.empty()) return std::nullopt;
    FtpReply reply = std::move(complete_.front());
    complete_.pop_front();
    return reply;
}

void FtpReplyReader::TakeLine(std::string line) {
    // Counts the line feed too, so that even empty lines bring an endless reply to its bound.
    currentBytes_ += line.size() + 1;
    if (currentBytes_ > MaxReplyBytes) ThrowIncorrect("réponse de plus de 64 Kio.");
    const auto code = LeadingCode(line);
    if (current_.lines.empty()) {
        if (!code || (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
            ThrowIncorrect("une ligne ne commence pas par un code de réponse.");
        current_.code = *code;
        const bool singleLine = line.size() == 3 || line[3] == ' ';
        current_.lines.push_back(std::move(line));
        if (singleLine) Finish();
        return;
    }
    // Only the opening code followed by a space ends a reply of several lines. After "211-", the
    // lines "211-more", "200 text" and a bare "211" are all kept as inner text.
    const bool lastLine = code == current_.code && line.size() > 3 && line[3] == ' ';
    current_.lines.push_back(std::move(line));
    if (lastLine) Finish();
}

void FtpReplyReader::Finish() {
    complete_.push_back(std::move(current_));
    // The empty list of lines is what tells TakeLine that the next line opens a reply.
    current_ = FtpReply{};
    currentBytes_ = 0;
}

// Looks for the numbers anywhere in the text, since servers differ in the words and brackets
// around them. The first four only have to be valid; the address they spell is not returned.
std::optional<int> PassiveReplyPort(const FtpReply& reply) {
    if (reply.code != 227) return std::nullopt;
    const std::string text = reply.Text();
    // The six numbers start at the first digit that opens a run of them.
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Starting inside a run would read 127 out of "1127" and accept a wrong group.
        if (!IsDigit(text[at]) || (at > 0 && IsDigit(text[at - 1]))) continue;
        if (const auto port = PortOfSixNumbers(text, at)) return port;
    }
    return std::nullopt;
}

std::optional<int> ExtendedPassiveReplyPort(const FtpReply& reply) {
    if (reply.code != 229) return std::nullopt;
    const std::string text = reply.FirstLineText();
    const std::size_t open = text.find('(');
    // The delimiters stand at open + 1 to open + 3 and the port starts at open + 4, so this test
    // covers the fixed indexes below. In "(|||5001|)" the port starts at the fifth character.
    if (open == std::string::npos || open + 4 >= text.size()) return std::nullopt;
    const char delimiter = text[open + 1];
    // A digit as delimiter could not be told from the port's own digits. Bytes above 126 fail here
    // whether char is signed or not.
    if (delimiter < 33 || delimiter > 126 || IsDigit(delimiter)) return std::nullopt;
    if (text[open + 2] != delimiter || text[open + 3] != delimiter) return std::nullopt;
    std::size_t at = open + 4;
    const auto port = ReadNumber(text, at, 5);
    if (!port || *port == 0 || *port > 65535) return std::nullopt;
    // ReadNumber left at on the first character after the port, which must be the delimiter and
    // then the bracket.
    if (at + 1 >= text.size() || text[at] != delimiter || text[at + 1] != ')') return std::nullopt;
    return port;
}

std::string PortArgument(const std::array<unsigned char, 4>& address, int port) {
    std::string argument;
    for (const unsigned char part : address) argument += std::to_string(part) + ",";
    return argument + std::to_string((port >> 8) & 0xFF) + "," + std::to_string(port & 0xFF);
}

// The leading number is the address family, 1 for IPv4 and 2 for IPv6: "|2|::1|5001|".
std::string ExtendedPortArgument(bool ipv6, std::string_view address, int port) {
    return std::string(ipv6 ? "|2|" : "|1|") + std::string(address) + "|" + std::to_string(port) + "|";
}

// The explicit length 3 keeps the NUL in the set; without it the literal would end before it.
bool HoldsLineBreakOrNul(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

std::string FtpCommandLine(std::string_view verb, std::string_view argument) {
    // A line break inside a name would end the command early, and the server would read the rest
    // as another command.
    if (HoldsLineBreakOrNul(verb) || HoldsLineBreakOrNul(argument))
        throw FtpError("Le texte à envoyer au serveur contient un saut de ligne ou un caractère nul : il n'est pas envoyé.");
    std::string line(verb);
    if (!argument.empty()) {
        line += ' ';
        line += argument;
    }
    return line + "\r\n";
}


namespace {

// The feature lines of a FEAT reply, trimmed: every line between the first and the last.
std::vector<std::string_view> FeatureLines(const FtpReply& reply) {
    std::vector<std::string_view> lines;
    // Writing i + 1 < size rather than i < size - 1 keeps a reply without lines from wrapping
    // around. The result holds views, so reply must outlive it.
    for (std::size_t i = 1; i + 1 < reply.lines.size(); ++i) lines.push_back(Trimmed(reply.lines[i]));
    return lines;
}

std::string FeatureName(std::string_view line) { return LowerAscii(line.substr(0, line.find(' '))); }

}  // namespace

bool FeaturesOfferMlsd(const FtpReply& reply) {
    for (const std::string_view line : FeatureLines(reply)) {
        const std::string feature = FeatureName(line);
        // The standard announces MLSD through the MLST feature line; a line naming MLSD itself is
        // accepted too.
        if (feature == "mlst" || feature == "mlsd") return true;
    }
    return false;
}

// Returns the whole set to ask for, not just the missing facts, because the server replaces its
// current set with the one sent. "type*;size;modify*;" gives "type;size;modify;" as size is off.
// The result is empty when the wanted facts it knows are all on, when it knows none of them, or
// without an MLST line.
std::string MlstFactsToTurnOn(const FtpReply& reply) {
    for (const std::string_view line : FeatureLines(reply)) {
        if (FeatureName(line) != "mlst") continue;
        // "type*;size;modify*;": the facts the server knows, "*" after those that are on.
        std::vector<std::string> facts;
        const std::size_t space = line.find(' ');
        std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        while (!rest.empty()) {
            const std::size_t end = rest.find(';');
            facts.push_back(LowerAscii(Trimmed(rest.substr(0, end))));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        const auto listed = [&](const std::string& fact) { return std::find(facts.begin(), facts.end(), fact) != facts.end(); };
        std::string wanted;
        bool someOff = false;
        for (const std::string fact : {"type", "size", "modify"}) {
            const bool on = listed(fact + "*");
            // A fact the server does not list is not asked for and does not count as off.
            if (!on && !listed(fact)) continue;
            someOff = someOff || !on;
            wanted += fact + ";";
        }
        return someOff ? wanted : std::string();
    }
    return {};
}

std::string ListingCutText(const std::string* folder) {
    // A null folder leaves the message without a name, while an empty one stands for the login
    // folder.
    const std::string which = !folder ? "" : folder->empty() ? " de connexion" : " «\u00A0" + *folder + "\u00A0»";
    return "La liste du dossier" + which + " a été coupée avant la fin de la connexion chiffrée.";
}
