// The two layouts of FTP "LIST" lines, the Unix long format and the DOS (Windows server) format,
// each with the variants that servers write, and the machine lines of "MLSD" (RFC 3659).
// Lines are read as the server's bytes: the parsers look at their ASCII columns only, and the name
// and link target come out as the bytes the server wrote, in whatever encoding (see FtpSession).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "listing/listing_date.h"
#include "listing/listing_state.h"

// One parsed listing line. The DOS layout sets Name, Size, Modified, IsDirectory and Precision
// only; MLSD these and IsLink.
struct FtpListEntry {
    std::string Permissions;
    std::string Name;         // the server's bytes
    std::int64_t Size = 0;
    // LIST: as the line writes it, seconds 0, no time-zone conversion. MLSD: UTC, to the second.
    LocalDateTime Modified;
    // Minute for a LIST line with a time, Day for one with a year and no time, Second for MLSD.
    DatePrecision Precision = DatePrecision::Minute;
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

// The Unix layout: permissions, link count, owner and group (either may be missing or hold
// spaces), size, then the date: "Mar  7  2006", "Sep 23 14:05" or an ISO "2005-06-07 21:22";
// the name is all that follows the date, after the one space that ends it. The date is found
// first, the size is the number just before it. today: the local date of the moment (a date
// without a year is dated from it).
FtpListEntry ParseUnixListLine(const std::string& line, const LocalDateTime& today);
// The DOS layout: a date of IIS ("04-12-08", "04-12-2008") or an ISO date ("2002-09-02"), a time
// of 12 or 24 hours, "<DIR>" or the size (digits grouped by "," or "." after an ISO date), the name.
FtpListEntry ParseDosListLine(const std::string& line);
// One line of an MLSD listing: "type=file;size=12;modify=20240229153000; name". The types cdir and
// pdir come out as the folders "." and ".."; types other than dir, cdir and pdir (links, devices)
// as files. A file needs its size and modification time.
FtpListEntry ParseMlsdLine(const std::string& line);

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
