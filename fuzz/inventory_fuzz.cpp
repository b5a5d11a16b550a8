// Fuzz target of the inventory reader. One input is the bytes of an inventory file. Only
// InvalidInventory may be thrown, with a message that names the file and a line the file has, and
// exactly when the header is missing as LooksLikeInventory tells (or the file is cut short); whatever reads is written again
// as the program writes an inventory and must read back the same, and audited against itself it
// has no file new, gone or moved.
//
// Built for libFuzzer (VARNOLET_LIBFUZZER) it is that entry point alone; built with g++ it has the
// driver of fuzz_driver.h.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "inventory/audit.h"
#include "inventory/inventory_file.h"

namespace {

// Both readers receive this name, and CheckMessage builds the expected messages from it, so all of
// them must use this one constant.
const std::string FileName = "nuit.csv";

void Require(bool condition, const char* what, std::string_view text) {
    fuzz::Require(condition, "fuzz-inventory", what, text);
}

// Upper bound for the line numbers a message may give. LF, CR LF and a lone CR each end one line,
// and the text after the last line end counts even when empty: "a\r\nb\rc" gives 3, "a\n" gives 2,
// no bytes give 1. Line ends inside quoted fields count too.
std::size_t PhysicalLines(std::string_view bytes) {
    std::size_t lines = 1;
    // The CR of a CR LF is passed over and its LF counted. A CR as the last byte is tested first,
    // so the look at the next byte stays inside the text.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) ++lines;
    return lines;
}

// Sorts a fault into one of three forms: header missing, file cut short, or a fault at a numbered
// line. The wording is matched literally, so a change to the reader's messages has to be made here
// as well.
void CheckMessage(const std::string& message, std::string_view bytes) {
    const std::string missing = "Le fichier « " + FileName + " » n'est pas un inventaire : la ligne d'en-tête « " +
                                InventoryColumns + " » manque.";
    if (message == missing) {
        Require(!LooksLikeInventory(bytes), "a missing header where LooksLikeInventory finds one", bytes);
        return;
    }
    // Past this point the header was found, so both remaining forms need LooksLikeInventory to
    // agree.
    Require(LooksLikeInventory(bytes), "a fault after a header that LooksLikeInventory misses", bytes);
    // A file cut short is recognised by its opening words alone; no line number is looked for.
    if (message.starts_with("L'inventaire « " + FileName + " » est tronqué : ")) return;
    const std::string start = "Inventaire « " + FileName + " » invalide, ligne ";
    Require(message.starts_with(start), "a message without the file and the line", bytes);
    // The search starts after the fixed opening, so the number is exactly what stands between it
    // and the next " : ".
    const std::size_t numberEnd = message.find(" : ", start.size());
    Require(numberEnd != std::string::npos, "a message without its fault", bytes);
    const std::string number = message.substr(start.size(), numberEnd - start.size());
    // At most 19 digits pass, and even 9999999999999999999 fits in 64 unsigned bits, so stoull
    // below cannot throw for an overlong number.
    Require(!number.empty() && number.size() < 20 && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }),
            "a line number that is no number", bytes);
    const std::size_t line = std::stoull(number);
    Require(line >= 1 && line <= PhysicalLines(bytes), "a line that the file does not have", bytes);
}

// Upper-case hex digits are refused: a digest written in capitals, as in the second seed, must
// come out of the reader in lower case or not at all.
bool IsWellFormedDigest(std::string_view md5) {
    return md5.empty() || md5 == "illisible" ||
           (md5.size() == 32 &&
            std::all_of(md5.begin(), md5.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
}

// Key function for the audit: "Photo.JPG" and "photo.jpg" get the same key. Only A to Z change;
// taking each char as unsigned leaves the bytes of UTF-8 sequences as they are.
std::string AsciiLowerCase(const std::string& name) {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return key;
}

void CheckInventory(const Inventory& inventory, std::string_view bytes) {
    Require(LooksLikeInventory(bytes), "an inventory read that LooksLikeInventory refuses", bytes);
    for (const auto& comment : inventory.comments)
        Require(comment.find_first_of("\r\n") == std::string::npos, "a line end inside a comment", bytes);
    for (const auto& entry : inventory.entries) {
        Require(IsWellFormedDigest(entry.md5), "a digest read that is none", bytes);
        Require(entry.facts.size >= 0, "a negative size read", bytes);
        // Compares time values, not texts, so the input's own spelling of the date plays no part.
        Require(ParseIsoUtcText(IsoUtcText(entry.facts.modifiedUtc)) == entry.facts.modifiedUtc,
                "a date that does not read back", bytes);
    }
}

// The rewritten bytes are not compared with the input, which may legitimately differ, for example
// by bare LF line ends. Instead the values must survive one round trip, and a second writing must
// give the same bytes as the first.
void CheckRewritten(const Inventory& inventory, std::string_view bytes) {
    const std::string rewritten = InventoryFileBytes(inventory);
    Inventory again;
    try {
        again = ParseInventory(rewritten, FileName);
    } catch (const InvalidInventory& e) {
        // The condition is false, so this aborts with the reader's own message and the code below
        // never sees an unfilled inventory. The text reported is the original input, which
        // reproduces the fault.
        Require(false, e.what(), bytes);
    }
    Require(again == inventory, "a rewritten inventory reads back otherwise", bytes);
    Require(InventoryFileBytes(again) == rewritten, "an inventory written twice differs", bytes);
}

// What reading the bytes piece by piece gives: the inventory, or the message of its fault.
std::string ReadInPieces(std::string_view bytes, std::size_t pieceBytes, Inventory& inventory) {
    try {
        InventoryEntries entries;
        // The reader hands over entries one at a time through this callback. The vector is
        // captured by reference and declared first, so it outlives the reader.
        InventoryFileReader reader(FileName, [&entries](const InventoryEntryView& entry) { entries.push_back(entry); });
        // The last piece may be shorter: 10 bytes by 3 give 3, 3, 3 and 1. pieceBytes must not be
        // 0, or the loop would not advance. Empty input goes straight to Finish.
        for (std::size_t at = 0; at < bytes.size(); at += pieceBytes) reader.Add(bytes.substr(at, pieceBytes));
        inventory = reader.Finish();
        // Must follow Finish, whose result replaces the whole inventory, entries included.
        inventory.entries = std::move(entries);
    } catch (const InvalidInventory& e) {
        return e.what();
    }
    // An empty message stands for success; CheckPieces relies on that to compare success and
    // failure in one test.
    return {};
}

// Pieces of every size read as the whole bytes: the same inventory or the same fault.
void CheckPieces(std::string_view bytes, const Inventory* whole, const std::string& message) {
    // Pieces of one byte put a cut inside every CR LF, doubled quote and multi-byte character; the
    // longer ones move the cuts elsewhere.
    for (const std::size_t pieceBytes : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64}}) {
        Inventory inventory;
        const std::string pieceMessage = ReadInPieces(bytes, pieceBytes, inventory);
        Require(pieceMessage == message, "read in pieces, another fault (or none)", bytes);
        // whole is null when the bytes failed to read at once; then only the messages are
        // compared.
        if (whole) Require(inventory == *whole, "read in pieces, another inventory", bytes);
    }
}

void CheckSelfAudit(const Inventory& inventory, std::string_view bytes) {
    const AuditResult audit = AuditInventories(inventory, inventory, AsciiLowerCase, {});
    Require(audit.newFiles.empty() && audit.goneFiles.empty() && audit.moved.empty(),
            "an inventory has files that it lacks", bytes);
    // The results are dropped: these calls only have to finish without a crash or an exception on
    // whatever was read.
    AuditText(audit, "A", "B");
    AuditCsvBytes(audit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Inventory inventory;
    // Only InvalidInventory is caught; any other exception leaves the entry point and ends the run
    // as a finding.
    try {
        inventory = ParseInventory(bytes, FileName);
    } catch (const InvalidInventory& e) {
        CheckMessage(e.what(), bytes);
        CheckPieces(bytes, nullptr, e.what());
        return 0;
    }
    // The empty message says that no piecewise reading may fail either.
    CheckPieces(bytes, &inventory, {});
    CheckInventory(inventory, bytes);
    CheckRewritten(inventory, bytes);
    CheckSelfAudit(inventory, bytes);
    return 0;
}

#ifndef VARNOLET_LIBFUZZER

#include "fuzz_driver.h"

int main(int argc, char** argv) {
    using namespace std::string_literals;
    // Commas separate the seeds; neighbouring literals join into one. The mark stands apart from
    // "chemin" because the c is a hex digit and would be taken into the \xBF escape. The s suffix
    // on "\0" keeps its one NUL byte, which a plain literal would lose. The six seeds and 6000
    // mutated inputs make 6006 inputs in a default run.
    const fuzz::Target target{
        "fuzz-inventory",
        "FuzzInventory",
        {
            "\xEF\xBB\xBF# Varnolet — inventaire de « C:\\Archives » le 2026-12-16T06:10:08Z (options : --md5)\r\n"
            "chemin;taille;modification_utc;precision;md5\r\n"
            "2008\\photo.jpg;48213;2008-07-01T10:22:04Z;s;0cc175b9c0f1b6a831c399e269772661\r\n"
            "2008\\Photo.JPG;48213;2008-07-01T10:22:04Z;s;0cc175b9c0f1b6a831c399e269772661\r\n"
            "\"a;b \"\"c\"\"\r\nd\";0;1970-01-01T00:00:00Z;min;d41d8cd98f00b204e9800998ecf8427e\r\n"
            "\"#caché\";12;1601-01-01T00:00:00Z;jour;illisible\r\n"
            "\" espace \";7;9999-12-31T23:59:59Z;s;\r\n"
            "'=formule;1;2000-01-01T00:00:00Z;s;\r\n"
            "# dossier illisible;\"privé;2\";Accès refusé\r\n"
            "# fin : 6 fichiers\r\n",
            "# sans marque\n# deux\n\nchemin;taille;modification_utc;precision;md5\n"
            "日本\\語.txt;9223372036854775807;2024-02-29T23:59:59Z;min;\n"
            "#au milieu\r"
            "emoji 😀.png;1;2000-01-01T00:00:00Z;s;0CC175B9C0F1B6A831C399E269772661\r"
            "# fin : 2 fichiers",
            "\xEF\xBB\xBF" "chemin;taille;modification_utc;precision;md5\r\n"
            "a.txt;12a;2026-12-16T06:10:08Z;s;\r\n",
            "\xEF\xBB\xBF" "chemin;taille;modification_utc;precision;md5\r\n"
            "\"a.txt;1;2026-12-16T06:10:08Z;s;\r\n",
            // Quotes within fields that do not start with one: characters of the field.
            "\xEF\xBB\xBF" "chemin;taille;modification_utc;precision;md5\r\n"
            "dit \"non.txt;1;2026-12-16T06:10:08Z;s;\"illisible\"\r\n"
            "\"a\r\nb\";2;2026-12-16T06:10:08Z;s;\r\n"
            "# dossier illisible;x\"y;\"Accès\r\nrefusé\"\r\n"
            "# fin : 2 fichiers\r\n",
            "Photos - 4 août 2007 18h 2mn 10s\r\nphoto.jpg / 4 août 2007 18h 2mn 10s\r\n",
        },
        {";", "\"", "\"\"", "\r\n", "\r", "\n", "#", "# ", "\xEF\xBB\xBF",
         "chemin;taille;modification_utc;precision;md5", "illisible", "0cc175b9c0f1b6a831c399e269772661", "",
         "2026-12-16T06:10:08Z", "2024-02-29T00:00:00Z", "2023-02-29T00:00:00Z", "0000-01-01T00:00:00Z",
         "9999-12-31T23:59:59Z", "23:59:60", "s", "min", "jour", "0", "-1", "+1", "9223372036854775807",
         "9223372036854775808", " ", "\\", "é", "\xC3", "\xE9", "\xED\xA0\x80", "日本", "😀", "\0"s,
         "# fin : ", " fichiers", " fichier", "# dossier illisible;", "'", "=", "@"},
        6000,
    };
    // Returns 1 when a named file cannot be read; a broken check aborts inside the call and never
    // gets back here.
    return fuzz::RunDriver(argc, argv, target);
}

#endif
