/*
 * Feeds single listing lines to the Unix, DOS and MLSD parsers and compares what comes back,
 * flattened to one string, with the text a table row expects. Small helpers do the flattening: one
 * set writes out an entry's fields, another turns the parser's exception into its message, so that
 * success and failure are both plain string comparisons. The current date is handed in and never
 * read from the clock, which keeps lines without a year reproducible. The parsing functions are
 * tested first on their own; then come the tests of FtpListParser, which keeps state between
 * lines, so the order of the lines given to one instance matters there.
 */
#include "ftp/ftp_list_parsers.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The present day for each test that does not set its own. Lines with a time and no year take
// their year from it: "Mar 14 22:07" becomes 2026, while "Dec 24 18:30" becomes 2025 because
// December 2026 would lie far ahead. Changing this date changes the expected years in several
// tables.
const LocalDateTime Today{2026, 3, 15};

// Writes a date with zero-padded fields, so 7 March 2026 at 9:05 gives "2026-03-07 09:05:00". The
// failure messages of the parsers do not pad ("2026/3/7"), so the two forms can't be compared with
// each other.
std::string DateText(const LocalDateTime& t) {
    char text[48];
    // The cast makes the year match %lld whatever integer type the field has; a mismatch there
    // would be undefined behaviour. snprintf cuts a text that is too long instead of writing past
    // the buffer.
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(t.year), t.month,
                  t.day, t.hour, t.minute, t.second);
    return text;
}

// Every field of a Unix entry, in one line that a failed comparison shows whole.
std::string DescribeUnix(const FtpListEntry& e) {
    // The "dir" and "link" marks appear only when set, while the link target is written for each
    // entry. That is why the expected text of a plain file ends in " | " with nothing after it.
    // "year" or "time" tells whether the line itself gave the year or it was worked out from
    // today's date.
    return e.Permissions + " | " + std::to_string(e.LinkCount) + " | " + e.Owner + " | " + e.Group + " | " +
           std::to_string(e.Size) + " | " + DateText(e.Modified) + (e.HasYear ? " | year" : " | time") +
           (e.IsDirectory ? " | dir" : "") + (e.IsLink ? " | link" : "") + " | " + e.Name + " | " + e.LinkTarget;
}

// Leaves out permissions, link count, owner and group, for which a DOS line has no column. A
// folder still shows a size, which the tests expect to be 0.
std::string DescribeDos(const FtpListEntry& e) {
    return DateText(e.Modified) + (e.IsDirectory ? " | dir | " : " | file | ") + std::to_string(e.Size) + " | " +
           e.Name;
}

// The message of the failure, or "parsed" when the line parsed.
template <typename Parse>
std::string FailureOf(Parse parse) {
    // Only the parser's own error type becomes text. Another exception passes through and fails
    // the test, so it can't be mistaken for an expected message. The parsed entry is dropped:
    // callers that need its fields call the parser themselves.
    try {
        parse();
        return "parsed";
    } catch (const FtpListLineError& e) {
        return e.what();
    }
}

// The date matters even for a line that fails, because an impossible date is reported with the
// year that was chosen for it.
std::string UnixFailure(const std::string& line, const LocalDateTime& today = Today) {
    return FailureOf([&] { ParseUnixListLine(line, today); });
}

// Takes no date, unlike its Unix counterpart: a DOS line carries its year.
std::string DosFailure(const std::string& line) {
    return FailureOf([&] { ParseDosListLine(line); });
}

// The text stands between single apostrophes here and between doubled ones in the date message
// below. The tests compare whole strings, so that difference counts. An empty argument gives "''
// n'est pas…", the message for a number that should be there and is not.
std::string NotInteger(const std::string& text) { return "'" + text + "' n'est pas une valeur entière correcte"; }
std::string NotDate(const std::string& text) { return "''" + text + "'' n'est pas une valeur date et heure correcte"; }

}  // namespace

// An unknown name yields 0, not an exception. The error shows up later, when the date is checked:
// "MAR 07 14:05" is reported as "2026/0/7 14:5:0,0". Case, accents, length and trailing blanks
// must all match exactly.
TEST(FtpEnglishMonthNumber, ExactThreeLetterNamesOnly) {
    const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(EnglishMonthNumber(names[i]), i + 1) << names[i];
    for (const char* other : {"", "jan", "JAN", "Janv", "janv.", "March", "Mär", "Ma", "Mar "})
        EXPECT_EQ(EnglishMonthNumber(other), 0) << '"' << other << '"';
}

// Uses 1 October 2026 as today so that "Sep 23 14:05" lies just behind and stays in 2026. With the
// shared date of March 2026 the same line is dated 2025, as a later table shows.
TEST(FtpUnixListLine, WorkedExamples) {
    const LocalDateTime autumn{2026, 10, 1};
    struct Case {
        const char* line;
        const char* described;
    } cases[] = {
        {"drwxr-xr-x   2 ftpuser  ftpgroup     4096 Mar  7  2006 Old Photos",
         "drwxr-xr-x | 2 | ftpuser | ftpgroup | 4096 | 2006-03-07 00:00:00 | year | dir | Old Photos | "},
        {"-rw-r--r--   1 ftpuser  ftpgroup    12345 Sep 23 14:05 notes.txt",
         "-rw-r--r-- | 1 | ftpuser | ftpgroup | 12345 | 2026-09-23 14:05:00 | time | notes.txt | "},
        {"lrwxrwxrwx   1 root     root           11 Jan 15  2007 www -> public_html",
         "lrwxrwxrwx | 1 | root | root | 11 | 2007-01-15 00:00:00 | year | link | www | public_html"},
    };
    for (const auto& c : cases) EXPECT_EQ(DescribeUnix(ParseUnixListLine(c.line, autumn)), c.described);
    // The line has eight characters, fewer than the ten that hold the permissions, so nothing is
    // left to read the link count from and the message quotes an empty text.
    EXPECT_EQ(UnixFailure("total 24"), NotInteger(""));
}

// The date is month-day-year. Hours follow the 12-hour clock: 03:45PM is 15:45, 12:10AM is 00:10
// and 12:30PM stays 12:30. Adding 12 to each PM hour would turn noon into hour 24.
TEST(FtpDosListLine, WorkedExamples) {
    struct Case {
        const char* line;
        const char* described;
    } cases[] = {
        {"04-12-08  03:45PM       <DIR>          Backup 2008", "2008-04-12 15:45:00 | dir | 0 | Backup 2008"},
        {"11-30-99  12:10AM                 2048 readme.txt", "1999-11-30 00:10:00 | file | 2048 | readme.txt"},
        {"01-05-07  12:30PM                  512 a b.txt", "2007-01-05 12:30:00 | file | 512 | a b.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(DescribeDos(ParseDosListLine(c.line)), c.described);
}

// Lines as real servers send them; today is 15 March 2026.
TEST(FtpUnixListLine, LinesOfRealServers) {
    // The server name only labels a failed comparison; the parser never sees it. The rows vary the
    // column widths, use a size of 4294967296, which no longer fits 32 bits, and hold dates on
    // both sides of 15 March. December falls back to 2025, and today's own date stays in 2026.
    struct Case {
        const char* server;
        const char* line;
        const char* described;
    } cases[] = {
        {"vsftpd", "drwxr-xr-x    2 0        0            4096 Sep 14  2024 pub",
         "drwxr-xr-x | 2 | 0 | 0 | 4096 | 2024-09-14 00:00:00 | year | dir | pub | "},
        {"vsftpd", "-rw-r--r--    1 1000     1000     4294967296 Mar 02 09:15 disk.img",
         "-rw-r--r-- | 1 | 1000 | 1000 | 4294967296 | 2026-03-02 09:15:00 | time | disk.img | "},
        {"vsftpd", "lrwxrwxrwx    1 0        0              11 Mar 14 22:07 latest -> releases/2.4",
         "lrwxrwxrwx | 1 | 0 | 0 | 11 | 2026-03-14 22:07:00 | time | link | latest | releases/2.4"},
        {"proftpd", "-rw-r--r--   1 ftp      ftp          1234 Dec 24 18:30 Photos d'été.zip",
         "-rw-r--r-- | 1 | ftp | ftp | 1234 | 2025-12-24 18:30:00 | time | Photos d'été.zip | "},
        {"proftpd", "-rw-rw-r--+  1 ftp      ftp           512 Jan  5 09:15 partagé.txt",
         "-rw-rw-r-- | 1 | ftp | ftp | 512 | 2026-01-05 09:15:00 | time | partagé.txt | "},
        {"pure-ftpd", "drwxr-xr-x    2 1000       1000             4096 Jul 20  2019 Été 2019",
         "drwxr-xr-x | 2 | 1000 | 1000 | 4096 | 2019-07-20 00:00:00 | year | dir | Été 2019 | "},
        {"pure-ftpd", "drwxr-xr-x    5 1000       1000             4096 Mar 15 10:00 .",
         "drwxr-xr-x | 5 | 1000 | 1000 | 4096 | 2026-03-15 10:00:00 | time | dir | . | "},
        {"pure-ftpd", "drwxr-xr-x   12 0          0                4096 Jan 11  2021 ..",
         "drwxr-xr-x | 12 | 0 | 0 | 4096 | 2021-01-11 00:00:00 | year | dir | .. | "},
        {"IIS, Unix style", "-rwxrwxrwx   1 owner    group            1024 Feb 28 15:45 web.config",
         "-rwxrwxrwx | 1 | owner | group | 1024 | 2026-02-28 15:45:00 | time | web.config | "},
        {"IIS, Unix style", "d---------   1 owner    group               0 Feb 28  2023 aspnet_client",
         "d--------- | 1 | owner | group | 0 | 2023-02-28 00:00:00 | year | dir | aspnet_client | "},
        {"FileZilla Server", "-rw-r--r-- 1 ftp ftp         123456 Feb 28 15:45 rapport final.pdf",
         "-rw-r--r-- | 1 | ftp | ftp | 123456 | 2026-02-28 15:45:00 | time | rapport final.pdf | "},
        {"FileZilla Server", "drwxr-xr-x 1 ftp ftp              0 Mar 01  2022 Archives",
         "drwxr-xr-x | 1 | ftp | ftp | 0 | 2022-03-01 00:00:00 | year | dir | Archives | "},
        {"pyftpdlib", "-rw-r--r--   1 owner    group        1024 Mar 07 14:05 a b.txt",
         "-rw-r--r-- | 1 | owner | group | 1024 | 2026-03-07 14:05:00 | time | a b.txt | "},
        {"pyftpdlib", "drwxr-xr-x   2 owner    group        4096 Jan 01  2020 docs",
         "drwxr-xr-x | 2 | owner | group | 4096 | 2020-01-01 00:00:00 | year | dir | docs | "},
        // A link is never a folder, whatever it points to.
        {"pyftpdlib", "lrwxrwxrwx   1 owner    group          12 Mar 07 14:05 données -> /srv/données",
         "lrwxrwxrwx | 1 | owner | group | 12 | 2026-03-07 14:05:00 | time | link | données | /srv/données"},
        {"CR LF kept", "-rw-r--r--   1 owner    group         3 Mar 07 14:05 fin.txt\r",
         "-rw-r--r-- | 1 | owner | group | 3 | 2026-03-07 14:05:00 | time | fin.txt | "},
        {"tab before columns", "-rw-r--r--\t1 owner group 3 Mar 07 14:05 t.txt",
         "-rw-r--r-- | 1 | owner | group | 3 | 2026-03-07 14:05:00 | time | t.txt | "},
        // Only a link's name is split at an arrow; a link without one has no name.
        {"arrow in a file name", "-rw-r--r--   1 owner    group         3 Mar 07 14:05 a -> b",
         "-rw-r--r-- | 1 | owner | group | 3 | 2026-03-07 14:05:00 | time | a -> b | "},
        {"link without arrow", "lrwxrwxrwx   1 owner    group         3 Mar 07 14:05 orphelin",
         "lrwxrwxrwx | 1 | owner | group | 3 | 2026-03-07 14:05:00 | time | link |  | "},
        // The one character after the arrow is dropped whole, even when it is no space.
        {"arrow without space", "lrwxrwxrwx   1 owner    group         3 Mar 07 14:05 lien ->été",
         "lrwxrwxrwx | 1 | owner | group | 3 | 2026-03-07 14:05:00 | time | link | lien | té"},
    };
    // The label and the raw line go into the failure output, since the loop runs all rows at one
    // place in the code and the assertion alone would not tell which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(DescribeUnix(ParseUnixListLine(c.line, Today)), c.described) << c.server << ": " << c.line;
}

// The largest size here, 9223372036854775807, is the top of the signed 64-bit range. The pair
// 12-31-49 and 01-01-50 sits on each side of the century change, giving 2049 and 1950.
TEST(FtpDosListLine, LinesOfWindowsServers) {
    struct Case {
        const char* line;
        const char* described;
    } cases[] = {
        {"02-28-24  11:05AM           4294967296 image disque.iso",
         "2024-02-28 11:05:00 | file | 4294967296 | image disque.iso"},
        {"02-29-24  12:00PM                  100 midi.txt", "2024-02-29 12:00:00 | file | 100 | midi.txt"},
        // "PM" moves the hours 1 to 11 only.
        {"02-29-24  13:00PM                  100 b.txt", "2024-02-29 13:00:00 | file | 100 | b.txt"},
        {"02-29-24  00:30PM                  100 c.txt", "2024-02-29 00:30:00 | file | 100 | c.txt"},
        // IIS set to 24-hour times.
        {"02-29-24  15:45       <DIR>          Données", "2024-02-29 15:45:00 | dir | 0 | Données"},
        {"02-29-24  00:05                    7 minuit.txt", "2024-02-29 00:05:00 | file | 7 | minuit.txt"},
        // Two-digit years: 00 to 49 are 2000 to 2049, 50 to 99 are 1950 to 1999.
        {"12-31-49  11:59PM                    0 vide.txt", "2049-12-31 23:59:00 | file | 0 | vide.txt"},
        {"01-01-50  12:00AM                    1 x", "1950-01-01 00:00:00 | file | 1 | x"},
        // A four-digit year is taken as it is.
        {"04-12-2008  03:45PM       <DIR>          Backup", "2008-04-12 15:45:00 | dir | 0 | Backup"},
        {"04-12-08  03:45PM       <DIR>          .", "2008-04-12 15:45:00 | dir | 0 | ."},
        {"04-12-08  03:45PM                    5 fin.txt\r", "2008-04-12 15:45:00 | file | 5 | fin.txt"},
        {"04-12-08  03:45PM    9223372036854775807 énorme",
         "2008-04-12 15:45:00 | file | 9223372036854775807 | énorme"},
    };
    for (const auto& c : cases) EXPECT_EQ(DescribeDos(ParseDosListLine(c.line)), c.described) << c.line;
}

// A failure quotes the piece of text that could not be converted, not the whole line, so these
// rows also fix where each column is cut. A DOS line shows it: "04-12-08" and two spaces fill the
// ten permission characters, and "03:45PM" is then taken for the link count. Numbers are checked
// for range too: 2147483648 is one too many for the link count, 9223372036854775808 one too many
// for the size.
TEST(FtpUnixListLine, FailuresNameTheTextOrTheDate) {
    struct Case {
        const char* line;
        // A std::string because the message helpers return temporaries; a pointer into one of them
        // would dangle as soon as the table was built.
        std::string message;
    } cases[] = {
        {"", NotInteger("")},
        {"total 24", NotInteger("")},
        {"drwxr-xr-x   x owner    group        4096 Jan 01  2020 docs", NotInteger("x")},
        {"-rw-r--r--   1 owner    group   1024 Mar", NotInteger("")},
        {"-rw-r--r--   1 owner    group   1024 Mar 07 14:05", NotInteger("")},   // no name
        {"-rw-r--r--   1 owner    group   1,024 Mar 07 14:05 a.txt", NotInteger("1,024")},
        {"-rw-r--r--   1 owner    group   0x10 Mar 07 14:05 a.txt", NotInteger("0x10")},
        {"-rw-r--r--   1 owner    group   9223372036854775808 Mar 07 14:05 a.txt", NotInteger("9223372036854775808")},
        {"-rw-r--r--   2147483648 owner    group   1 Mar 07 14:05 a.txt", NotInteger("2147483648")},
        {"-rw-r--r--   1 owner    group   1 Mar 7th 14:05 a.txt", NotInteger("7th")},
        {"-rw-r--r--   1 owner    group   1 Mar 07 14h05 a.txt", NotInteger("14h05")},
        {"-rw-r--r--   1 owner    group   1 Mar 07 14:5x a.txt", NotInteger("5x")},
        // Impossible dates, written year/month/day hour:minute:second,millisecond.
        {"-rw-r--r--   1 owner    group   1 Feb 30 10:00 a.txt", NotDate("2026/2/30 10:0:0,0")},
        {"-rw-r--r--   1 owner    group   1 Feb 30  2008 a.txt", NotDate("2008/2/30 0:0:0,0")},
        {"-rw-r--r--   1 owner    group   1 Feb 29  2100 a.txt", NotDate("2100/2/29 0:0:0,0")},
        {"-rw-r--r--   1 owner    group   1 MAR 07 14:05 a.txt", NotDate("2026/0/7 14:5:0,0")},
        {"-rw-r--r--   1 owner    group   1 mars 07 14:05 a.txt", NotDate("2026/0/7 14:5:0,0")},
        {"-rw-r--r--   1 owner    group   1 Mar 00  2020 a.txt", NotDate("2020/3/0 0:0:0,0")},
        {"-rw-r--r--   1 owner    group   1 Mar 07 24:00 a.txt", NotDate("2026/3/7 24:0:0,0")},
        {"-rw-r--r--   1 owner    group   1 Mar 07 10:60 a.txt", NotDate("2026/3/7 10:60:0,0")},
        {"-rw-r--r--   1 owner    group   1 Mar 07     0 a.txt", NotDate("0/3/7 0:0:0,0")},
        {"-rw-r--r--   1 owner    group   1 Mar 07 10000 a.txt", NotDate("10000/3/7 0:0:0,0")},
        // Only the ten permission characters and one access mark come before the link count.
        {"-rw-r--r--@ 1 owner    group   1 Mar 07 14:05 a.txt", NotInteger("@")},
        // A DOS line.
        {"04-12-08  03:45PM       <DIR>          Backup 2008", NotInteger("03:45PM")},
    };
    for (const auto& c : cases) EXPECT_EQ(UnixFailure(c.line), c.message) << c.line;
    // 2000 is divisible by 400 and so a leap year, while 2100 in the table above is not and is
    // refused. A parser that only tested for a multiple of 4 or of 100 would get one of the two
    // wrong.
    EXPECT_EQ(UnixFailure("-rw-r--r--   1 owner    group   1 Feb 29  2000 a.txt"), "parsed");
    // The last year accepted; the table above refuses both 0 and 10000.
    EXPECT_EQ(UnixFailure("-rw-r--r--   1 owner    group   1 Dec 31  9999 a.txt"), "parsed");
}

// Date and time are read at fixed two-character places, which explains the short quotes: "total
// 24" fails on its month "to", and "3:45PM" on its hour "3:". The folder mark counts only in
// capitals, so "<dir>" is read as a size. Numbers that convert but make no date, such as month 13,
// get the date message instead.
TEST(FtpDosListLine, FailuresNameTheTextOrTheDate) {
    struct Case {
        const char* line;
        std::string message;
    } cases[] = {
        {"", NotInteger("")},
        {"total 24", NotInteger("to")},
        {"drwxr-xr-x   2 owner    group        4096 Jan 01  2020 docs", NotInteger("dr")},
        {"04-12-08", NotInteger("")},
        {"04-12-08  03:45PM       <DIR>", NotInteger("")},   // no name
        {"04-12-08  03:45PM       1,024 a.txt", NotInteger("1,024")},
        {"04-12-08  03:45PM       <dir> a", NotInteger("<dir>")},
        {"04-12-08  3:45PM        12 a.txt", NotInteger("3:")},
        {"13-01-08  03:45PM       <DIR>          x", NotDate("2008/13/1 15:45:0,0")},
        {"02-29-23  10:00AM       12 a.txt", NotDate("2023/2/29 10:0:0,0")},
        {"04-12-08  25:00         12 a.txt", NotDate("2008/4/12 25:0:0,0")},
    };
    for (const auto& c : cases) EXPECT_EQ(DosFailure(c.line), c.message) << c.line;
}

// A summary line is the word "total" in lower case, at least one blank, digits, and then nothing
// but blanks. The whole line has to fit that form.
TEST(FtpListingNoise, SummaryAndBlankLinesOnly) {
    for (const char* noise : {"", "   ", "\t\r", "total 24", "total 0", "total 1234  \r", "total\t8"})
        EXPECT_TRUE(IsListingNoise(noise)) << '"' << noise << '"';
    // Near misses, each breaking one part of the form: no number, no blank, a longer word, text
    // after the number, a capital, a unit. The last two are real entries whose file happens to be
    // called "total 24"; a search for that text anywhere in the line would lose them.
    for (const char* entry : {"total", "total24", "totally 24", "total 24 x", "Total 24", "total 24K",
                              "-rw-r--r--   1 owner    group   1 Mar 07 14:05 total 24",
                              "04-12-08  03:45PM       <DIR>          total 24"})
        EXPECT_FALSE(IsListingNoise(entry)) << '"' << entry << '"';
}

// A "+" or "." right after the ten permission characters is skipped and does not reach the
// Permissions field. The hour may have one digit or two: 9:05 and 09:05 must give the same entry.
TEST(FtpUnixListLine, AccessMarksAndOneDigitHours) {
    struct Case {
        const char* line;
        const char* described;
    } cases[] = {
        {"-rwxrw-r--+ 1 owner    group   1 Mar 07 14:05 acl.txt",
         "-rwxrw-r-- | 1 | owner | group | 1 | 2026-03-07 14:05:00 | time | acl.txt | "},
        {"drwxr-xr-x. 3 root     root    6 Mar 07  2020 selinux",
         "drwxr-xr-x | 3 | root | root | 6 | 2020-03-07 00:00:00 | year | dir | selinux | "},
        {"-rw-r--r--   1 owner    group   1 Mar 07 9:05 a.txt",
         "-rw-r--r-- | 1 | owner | group | 1 | 2026-03-07 09:05:00 | time | a.txt | "},
        {"-rw-r--r--   1 owner    group   1 Mar 07 09:05 a.txt",
         "-rw-r--r-- | 1 | owner | group | 1 | 2026-03-07 09:05:00 | time | a.txt | "},
        {"-rw-r--r--   1 owner    group   1 Mar 07 0:00 a.txt",
         "-rw-r--r-- | 1 | owner | group | 1 | 2026-03-07 00:00:00 | time | a.txt | "},
    };
    for (const auto& c : cases) EXPECT_EQ(DescribeUnix(ParseUnixListLine(c.line, Today)), c.described) << c.line;
}

// The year is today's unless the month and day fall after tomorrow; then it is the year before.
// With today at 10 January 2026, 11 January stays in 2026 and 12 January goes to 2025. Tomorrow
// follows the real calendar: after 28 February 2024 it is the 29th, so 1 March goes back a year,
// but after 28 February 2023 it is 1 March itself, which stays. The year is chosen before the date
// is checked, so "Feb 30" on 10 January 2026 is reported with 2025.
TEST(FtpUnixListLine, ADateWithoutYearLiesAtMostOneDayAhead) {
    struct Case {
        LocalDateTime today;
        const char* monthDayTime;
        std::string modifiedOrFailure;
    } cases[] = {
        {{2026, 1, 10}, "Dec 31 10:00", "2025-12-31 10:00:00"},
        {{2026, 1, 10}, "Jan 10 23:59", "2026-01-10 23:59:00"},
        {{2026, 1, 10}, "Jan 11 10:00", "2026-01-11 10:00:00"},
        {{2026, 1, 10}, "Jan 12 10:00", "2025-01-12 10:00:00"},
        {{2026, 1, 10}, "Jan 01 00:00", "2026-01-01 00:00:00"},
        {{2026, 1, 31}, "Feb 01 10:00", "2026-02-01 10:00:00"},
        {{2026, 1, 31}, "Feb 02 10:00", "2025-02-02 10:00:00"},
        // On the last day of the year, tomorrow is in the next year: every date stays in this one.
        {{2025, 12, 31}, "Dec 31 10:00", "2025-12-31 10:00:00"},
        {{2025, 12, 31}, "Jan 01 10:00", "2025-01-01 10:00:00"},
        {{2024, 2, 28}, "Feb 29 10:00", "2024-02-29 10:00:00"},
        {{2024, 2, 28}, "Mar 01 10:00", "2023-03-01 10:00:00"},
        {{2023, 2, 28}, "Mar 01 10:00", "2023-03-01 10:00:00"},
        // 29 February ahead of today is in the year before, which may have one.
        {{2025, 1, 10}, "Feb 29 10:00", "2024-02-29 10:00:00"},
        {{2025, 3, 5}, "Feb 29 10:00", NotDate("2025/2/29 10:0:0,0")},
        {{2026, 1, 10}, "Feb 30 10:00", NotDate("2025/2/30 10:0:0,0")},
        // A year written in the line is kept as written.
        {{2026, 1, 10}, "Dec 31  2026", "2026-12-31 00:00:00"},
    };
    for (const auto& c : cases) {
        // The name is needed for the line to parse at all; without one the failure would be about
        // a missing number and hide the date under test.
        const std::string line = std::string("-rw-r--r--   1 owner    group   1 ") + c.monthDayTime + " a.txt";
        std::string result;
        // One string receives either the date or the message, so a single column of the table can
        // expect both outcomes.
        try {
            result = DateText(ParseUnixListLine(line, c.today).Modified);
        } catch (const FtpListLineError& e) {
            result = e.what();
        }
        EXPECT_EQ(result, c.modifiedOrFailure) << DateText(c.today) << ": " << c.monthDayTime;
    }
}

namespace {

// Two valid lines of each layout: the first of a pair settles a parser, and the second shows that
// it goes on reading the same layout. The two Unix lines also differ in form, one with a time and
// one with a year.
const char* const UnixLine = "-rw-r--r--   1 owner    group        1024 Mar 07 14:05 a b.txt";
const char* const OtherUnixLine = "drwxr-xr-x   2 owner    group        4096 Jan 01  2020 docs";
const char* const DosLine = "04-12-08  03:45PM       <DIR>          Backup 2008";
const char* const OtherDosLine = "11-30-99  12:10AM                 2048 readme.txt";
// Fits neither layout, so it must not settle anything.
const char* const Garbage = "ceci n'est pas une ligne";

// Takes the parser by reference because what it has learned from earlier lines is what the tests
// check. A copy would forget the layout after each call.
std::string ParserFailure(FtpListParser& parser, const std::string& line) {
    return FailureOf([&] { parser.Parse(line, Today); });
}

}  // namespace

// The constructor's flag is only a first guess. The first line that parses decides, and from then
// on the parser no longer tries the other layout.
TEST(FtpListParser, TheFirstEntryLineSettlesTheLayout) {
    struct Case {
        bool startsDos;
        const char* first;
        bool settlesDos;
        const char* name;
    } cases[] = {
        {false, UnixLine, false, "a b.txt"},
        {true, DosLine, true, "Backup 2008"},
        {false, DosLine, true, "Backup 2008"},   // a Windows server whose system type said Unix
        {true, UnixLine, false, "a b.txt"},      // a Unix-style listing on a server that said Windows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // A new parser for each row, since a settled one would carry its layout into the next.
        FtpListParser parser(c.startsDos);
        EXPECT_EQ(parser.Parse(c.first, Today).Name, c.name);
        EXPECT_EQ(parser.DosStyle(), c.settlesDos);
        // Settled: a line of the same layout parses, one of the other layout fails with this one's message.
        const char* same = c.settlesDos ? OtherDosLine : OtherUnixLine;
        const char* other = c.settlesDos ? OtherUnixLine : OtherDosLine;
        EXPECT_EQ(ParserFailure(parser, same), "parsed");
        // The expected message comes from calling the layout's own function directly. A parser
        // settled on DOS must reject the Unix line over "dr", its first two characters; one
        // settled on Unix must reject the DOS line over "12:10AM", found where the link count
        // belongs.
        EXPECT_EQ(ParserFailure(parser, other), c.settlesDos ? DosFailure(other) : UnixFailure(other));
        // The failure just above must not have switched the layout back.
        EXPECT_EQ(parser.DosStyle(), c.settlesDos);
    }
}

// While the layout is open, a line that neither form reads is reported in the words of the layout
// suggested at construction. This keeps the message predictable although both were possible.
TEST(FtpListParser, LinesNeitherLayoutReadsLeaveTheLayoutOpen) {
    FtpListParser parser(false);
    EXPECT_EQ(ParserFailure(parser, Garbage), UnixFailure(Garbage));
    EXPECT_EQ(ParserFailure(parser, "total 24"), NotInteger(""));
    EXPECT_EQ(ParserFailure(parser, ""), NotInteger(""));
    EXPECT_FALSE(parser.DosStyle());
    // After three failures the parser can still change to DOS. Had a failed line settled it on
    // Unix, this one would throw.
    EXPECT_EQ(parser.Parse(DosLine, Today).Name, "Backup 2008");
    EXPECT_TRUE(parser.DosStyle());

    FtpListParser dos(true);
    EXPECT_EQ(ParserFailure(dos, Garbage), DosFailure(Garbage));
    // The same line gave an empty text under the Unix guess above. Here the DOS message comes
    // first, with "to" as the unreadable month.
    EXPECT_EQ(ParserFailure(dos, "total 24"), NotInteger("to"));
    EXPECT_TRUE(dos.DosStyle());
}

namespace {

// The precision follows what the line wrote: MLSD times give seconds, a listed time gives minutes,
// and a date with only a year gives the day.
const char* PrecisionName(DatePrecision precision) {
    switch (precision) {
    case DatePrecision::Second: return "second";
    case DatePrecision::Minute: return "minute";
    case DatePrecision::Day: return "day";
    }
    // Reached only by a value outside the three names. It shows up in a comparison as a mismatch,
    // and without it the function could end with no return value.
    return "?";
}

// What the walks use of an entry: the name between brackets (its spaces show), kind, size, date
// and how finely the date is known.
std::string Facts(const FtpListEntry& e) {
    // The folder flag is tested before the link flag, so an entry with both set would read "dir".
    return "[" + e.Name + "] " + (e.IsDirectory ? "dir" : e.IsLink ? "link" : "file") + " " + std::to_string(e.Size) +
           " " + DateText(e.Modified) + " " + PrecisionName(e.Precision);
}

// A line of any layout through the reader of a listing, as a walk reads it.
std::string ReadAsListing(const std::string& line, bool dosSuggested) {
    // A fresh parser for each line, so that the suggestion passed in is still open and no earlier
    // row has settled the layout.
    FtpListParser parser(dosSuggested);
    try {
        return Facts(parser.Parse(line, Today));
    } catch (const FtpListLineError& e) {
        return e.what();
    }
}

}  // namespace

// Lines as servers send them, each read right whatever the system type said first; today is
// 15 March 2026.
TEST(FtpListLines, EveryCommonLayoutGivesNameKindSizeAndDate) {
    // In the Unix rows the date is the anchor: the size is the number just before it, and what
    // lies between link count and size is owner and group, however many words that takes. One
    // separating space follows the date, and further ones belong to the name, so "2006   trois"
    // gives a name with two leading spaces. After "<DIR>" ten spaces separate and an eleventh is
    // part of the name. Only the carriage return is removed from the end; spaces before it stay.
    struct Case {
        const char* server;
        const char* line;
        const char* facts;
    } cases[] = {
        // IIS with four-digit years.
        {"IIS, four-digit years", "08-07-2015  07:50PM                  718 Post_PRR.dat",
         "[Post_PRR.dat] file 718 2015-08-07 19:50:00 minute"},
        {"IIS, four-digit years", "08-07-2015  07:50PM   718 Post_PRR.dat", "[Post_PRR.dat] file 718 2015-08-07 19:50:00 minute"},
        {"IIS, four-digit years", "12-31-1999  11:59PM       <DIR>          An 2000", "[An 2000] dir 0 1999-12-31 23:59:00 minute"},
        // DOS layout with ISO dates, 24-hour times, and digits grouped.
        {"DOS, ISO date", "2002-09-02  19:06   9,730 file", "[file] file 9730 2002-09-02 19:06:00 minute"},
        {"DOS, ISO date", "2019-11-05  08:15        1.234.567 rapport final.pdf",
         "[rapport final.pdf] file 1234567 2019-11-05 08:15:00 minute"},
        {"DOS, ISO date", "2019-11-05  08:15                  512 plain.txt", "[plain.txt] file 512 2019-11-05 08:15:00 minute"},
        {"DOS, ISO date", "2002-09-02  19:06       <DIR>          Mes documents",
         "[Mes documents] dir 0 2002-09-02 19:06:00 minute"},
        // Unix layout with ISO dates (ls --time-style=long-iso).
        {"NAS, long-iso", "-rw-r--r--   1 root other   531 2005-06-07 21:22 name", "[name] file 531 2005-06-07 21:22:00 minute"},
        {"NAS, long-iso", "drwxr-xr-x   2 admin users 4096 2024-02-29 00:00 Photos 2024",
         "[Photos 2024] dir 4096 2024-02-29 00:00:00 minute"},
        {"NAS, long-iso", "lrwxrwxrwx   1 admin users   11 2024-02-29 00:00 www -> public_html",
         "[www] link 11 2024-02-29 00:00:00 minute"},
        // Unix layout without a group column.
        {"no group", "-rw-r--r--   1 1        3518644 May 25 12:12 std", "[std] file 3518644 2025-05-25 12:12:00 minute"},
        {"no group", "drwxr-xr-x   2 ftp         4096 Jan 12  2020 dossier", "[dossier] dir 4096 2020-01-12 00:00:00 day"},
        // Owners and groups of Windows domains hold spaces.
        {"domain group", "drwx------ 4 maxm Domain Users 512 Oct 2 10:59 .metadata",
         "[.metadata] dir 512 2025-10-02 10:59:00 minute"},
        {"domain group", "-rw-r--r-- 1 Jean Dupont Domain Admins 7 Mar 1 2019 notes du 1 Mar 2019.txt",
         "[notes du 1 Mar 2019.txt] file 7 2019-03-01 00:00:00 day"},
        // A name that looks like a date is the name: the first date of the line is the one.
        {"date in the name", "-rw-r--r--   1 ftp      ftp             5 Mar 07 14:05 12 Jan 02  2020 x",
         "[12 Jan 02  2020 x] file 5 2026-03-07 14:05:00 minute"},
        // Leading, trailing and doubled spaces of names are kept.
        {"spaces in names", "-rw-r--r--   1 ftp      ftp             5 Mar 07 14:05  deux  espaces \r",
         "[ deux  espaces ] file 5 2026-03-07 14:05:00 minute"},
        {"spaces in names", "-rw-r--r--   1 ftp      ftp             5 Mar  7  2006   trois", "[  trois] file 5 2006-03-07 00:00:00 day"},
        {"spaces in names", "04-12-08  03:45PM                    5  a ", "[ a ] file 5 2008-04-12 15:45:00 minute"},
        {"spaces in names", "04-12-08  03:45PM       <DIR>           espace", "[ espace] dir 0 2008-04-12 15:45:00 minute"},
        {"spaces in names", "2002-09-02  19:06   9,730 fin  ", "[fin  ] file 9730 2002-09-02 19:06:00 minute"},
        // The documented layouts, through the same reader.
        {"Unix", "drwxr-xr-x   2 ftpuser  ftpgroup     4096 Mar  7  2006 Old Photos",
         "[Old Photos] dir 4096 2006-03-07 00:00:00 day"},
        {"Unix", "-rw-r--r--   1 ftpuser  ftpgroup    12345 Sep 23 14:05 notes.txt",
         "[notes.txt] file 12345 2025-09-23 14:05:00 minute"},
        {"DOS", "11-30-99  12:10AM                 2048 readme.txt", "[readme.txt] file 2048 1999-11-30 00:10:00 minute"},
    };
    // Each line is read under both guesses and must give the same facts, because a wrong guess
    // about the system may not change what is read.
    for (const auto& c : cases)
        for (const bool dosSuggested : {false, true})
            EXPECT_EQ(ReadAsListing(c.line, dosSuggested), c.facts) << c.server << ": " << c.line;
}

// The first word after the link count is the owner, and the rest up to the size is the group with
// its inner spaces untouched: "Jean Dupont Domain  Admins" splits into "Jean" and "Dupont Domain
// Admins". With one word the group is empty. With none, as in "3 3518644 May 25", 3 is the link
// count, 3518644 the size, and both names are empty.
TEST(FtpListLines, OwnersAndGroupsAsServersWriteThem) {
    struct Case {
        const char* line;
        const char* owner;
        const char* group;
        std::int32_t links;
    } cases[] = {
        {"drwx------ 4 maxm Domain Users 512 Oct 2 10:59 .metadata", "maxm", "Domain Users", 4},
        {"-rw-r--r-- 1 Jean Dupont Domain  Admins 7 Mar 1 2019 x", "Jean", "Dupont Domain  Admins", 1},
        {"-rw-r--r--   1 1        3518644 May 25 12:12 std", "1", "", 1},
        {"-rw-r--r--   3 3518644 May 25 12:12 std", "", "", 3},
        {"-rw-r--r--   1 root other   531 2005-06-07 21:22 name", "root", "other", 1},
    };
    for (const auto& c : cases) {
        // Calls the Unix function directly and looks at single fields, because the facts string
        // used by the neighbouring tests leaves these three out.
        const FtpListEntry entry = ParseUnixListLine(c.line, Today);
        EXPECT_EQ(entry.Owner, c.owner) << c.line;
        EXPECT_EQ(entry.Group, c.group) << c.line;
        EXPECT_EQ(entry.LinkCount, c.links) << c.line;
    }
}

// A line that no form reads still fails the listing, with the conversion message of its layout.
TEST(FtpListLines, LinesNoFormReadsStillFail) {
    // Grouped digits need a first group that is not empty, then groups of exactly three, with the
    // same separator throughout: 9,730 passes, while "9,73", ",730" and the mixed "9,730.000" do
    // not. Grouping belongs to the form with ISO dates; after a two-digit year "1,024" is refused,
    // as tested further up. In "Oct 32" the year is already 2025, since October lies ahead of
    // March 2026 and the year is settled before the day is checked.
    struct Case {
        const char* line;
        std::string message;
    } dosCases[] = {
        {"2002-09-02  19:06   9,73 file", NotInteger("9,73")},
        {"2002-09-02  19:06   9,730.000 file", NotInteger("9,730.000")},
        {"2002-09-02  19:06   ,730 file", NotInteger(",730")},
        {"2002-13-02  19:06   5 file", NotDate("2002/13/2 19:6:0,0")},
        {"02-30-2015  07:50PM   718 x", NotDate("2015/2/30 19:50:0,0")},
        {"08-07-2015  07:50PM   7.18 x", NotInteger("7.18")},
    }, unixCases[] = {
        {"-rw-r--r--   1 root other   531 2005-06-31 21:22 name", NotDate("2005/6/31 21:22:0,0")},
        {"-rw-r--r--   1 root other   531 2005-06-07 24:00 name", NotDate("2005/6/7 24:0:0,0")},
        {"drwx------ 4 maxm Domain Users 512 Oct 32 10:59 .metadata", NotDate("2025/10/32 10:59:0,0")},
    };
    // The suggested layout decides whose message is reported when neither form fits, so each table
    // must be read under its own guess.
    for (const auto& c : dosCases) EXPECT_EQ(ReadAsListing(c.line, true), c.message) << c.line;
    for (const auto& c : unixCases) EXPECT_EQ(ReadAsListing(c.line, false), c.message) << c.line;
}

// Fact names and type values ignore case, and facts the entry has no use for, such as perm and
// unique, are skipped. The listed folder and its parent are renamed "." and ".." whatever path the
// line gives. A folder may lack its date and then gets 1 January 1601, the start of Windows file
// times; a file may not, as the next test shows.
TEST(FtpMlsdLine, FactsInAnyOrderAndCase) {
    struct Case {
        const char* line;
        const char* facts;
    } cases[] = {
        {"modify=20261216094938;perm=r;size=6;type=file;unique=fe00ga820ea; a.txt",
         "[a.txt] file 6 2026-12-16 09:49:38 second"},
        {"type=file;size=4294967296;modify=20240229153045; disque.img", "[disque.img] file 4294967296 2024-02-29 15:30:45 second"},
        {"Type=DIR;Modify=20200101000000;Perm=el; Mes documents", "[Mes documents] dir 0 2020-01-01 00:00:00 second"},
        {"type=dir; sans date", "[sans date] dir 0 1601-01-01 00:00:00 second"},
        {"type=cdir;modify=20200101000000; /pub", "[.] dir 0 2020-01-01 00:00:00 second"},
        {"type=pdir;modify=20200101000000; /", "[..] dir 0 2020-01-01 00:00:00 second"},
        {"type=OS.unix=slink:/srv/www;size=8;modify=20200101000000; www", "[www] link 8 2020-01-01 00:00:00 second"},
        // A fraction of a second is dropped; a leap second is the last second of its minute.
        {"modify=20240229153045.987;size=5;type=file; f", "[f] file 5 2024-02-29 15:30:45 second"},
        {"modify=19981231235960;size=0;type=file; saut", "[saut] file 0 1998-12-31 23:59:59 second"},
        // The name is everything after the one space: spaces and semicolons included.
        {"type=file;size=1;modify=20240229153045;  deux  espaces ;x=1 \r", "[ deux  espaces ;x=1 ] file 1 2024-02-29 15:30:45 second"},
    };
    // No current date is passed, since an MLSD time holds its full year. The precision reads
    // "second" even for the folder without a date.
    for (const auto& c : cases) EXPECT_EQ(Facts(ParseMlsdLine(c.line)), c.facts) << c.line;
}

// One reason is given for each line, in a fixed order of checks: name, type, size, date. The empty
// line lacks everything and reports the name. A Unix line has text after its first space, which
// passes for a name, and so fails on the type.
TEST(FtpMlsdLine, AFileWithoutItsFactsFailsWithTheLine) {
    const auto failure = [](const std::string& line) { return FailureOf([&] { ParseMlsdLine(line); }); };
    // The message quotes the line whole, trailing space included, unlike the Unix and DOS
    // messages, which quote only the unreadable part.
    const auto message = [](const std::string& line, const std::string& why) {
        return "Ligne MLSD incorrecte : « " + line + " » (" + why + ").";
    };
    // The time needs exactly 14 digits: "2024022915304" has 13 and is refused. A dot must be
    // followed by digits. The values must also form a real moment, so 30 February and hour 24 give
    // the same reason as a missing date. A size of -1 converts to a number but counts as
    // incorrect.
    struct Case {
        const char* line;
        const char* why;
    } cases[] = {
        {"", "nom absent"},
        {"type=file;size=1;modify=20240229153045;", "nom absent"},
        {"type=file;size=1;modify=20240229153045; ", "nom absent"},
        {" name", "nom absent"},
        {"size=1;modify=20240229153045; f", "type absent"},
        {"type=file;modify=20240229153045; f", "taille absente ou incorrecte"},
        {"type=file;size=-1;modify=20240229153045; f", "taille absente ou incorrecte"},
        {"type=file;size=1; f", "date de modification absente ou incorrecte"},
        {"type=file;size=1;modify=2024022915304; f", "date de modification absente ou incorrecte"},
        {"type=file;size=1;modify=20240230153045; f", "date de modification absente ou incorrecte"},
        {"type=file;size=1;modify=20240229243045; f", "date de modification absente ou incorrecte"},
        {"type=file;size=1;modify=20240229153045.; f", "date de modification absente ou incorrecte"},
        {"-rw-r--r--   1 ftp ftp 5 Mar 07 14:05 a.txt", "type absent"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.line), message(c.line, c.why)) << c.line;
}
