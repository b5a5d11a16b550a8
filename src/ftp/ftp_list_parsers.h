// The two layouts of FTP "LIST" lines: the Unix long format and the DOS (Windows server) format.
// Lines are read as the server's bytes: the parsers look at their ASCII columns only, and the name
// and link target come out as the bytes the server wrote, in whatever encoding (see FtpSession).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "listing/listing_date.h"

// One parsed listing line. The DOS layout sets Name, Size, Modified and IsDirectory only.
struct FtpListEntry {
    std::string Permissions;
    std::string Name;         // the server's bytes
    std::int64_t Size = 0;
    LocalDateTime Modified;   // as the line writes it, seconds 0, no time-zone conversion
    bool IsDirectory = false;
    std::int32_t LinkCount = 0;
    std::string Owner;
    std::string Group;
    bool IsLink = false;
    std::string LinkTarget;   // the server's bytes
    bool HasYear = false;
};

// A line that does not fit its layout. The message is the conversion message the user sees:
// "'%s' n'est pas une valeur entière correcte" or "''%s'' n'est pas une valeur date et heure correcte".
class FtpListLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The layout that a server's system description (its SYST reply) suggests: Unix when the text
// holds "unix" in any case, DOS otherwise.
bool SystemSuggestsDosLayout(std::string_view systemDescription);

// 1 to 12 for "Jan" … "Dec" (exact case), 0 for any other text.
int EnglishMonthNumber(const std::string& text);

// today: the local date of the moment (a Unix line without a year is dated from it).
FtpListEntry ParseUnixListLine(const std::string& line, const LocalDateTime& today);
FtpListEntry ParseDosListLine(const std::string& line);

// A summary line ("total 24") or a blank line: no entry, skipped by the readers of a listing.
bool IsListingNoise(const std::string& line);

// Reads the lines of one server with the parser its system type suggested first; when the first
// entry line fails with it and parses with the other layout, the other layout is kept for this
// server from then on.
class FtpListParser {
public:
    explicit FtpListParser(bool dosStyle) : dosStyle_(dosStyle) {}
    bool DosStyle() const { return dosStyle_; }
    // Throws FtpListLineError with the message of the chosen layout's failure.
    FtpListEntry Parse(const std::string& line, const LocalDateTime& today);

private:
    bool dosStyle_;
    bool settled_ = false;   // a first entry line has been read
};
