#include "inventory/inventory_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <iterator>
#include <utility>

#include "listing/listing_date.h"
#include "listing/local_walk.h"
#include "text/calendar.h"
#include "text/integers.h"
#include "text/strings.h"
#include "text/utf8.h"

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t FieldCount = 5;
constexpr std::string_view UnreadFolderComment = "# dossier illisible;";
constexpr std::string_view CarriedComment = "# non lu;";
constexpr std::string_view ClosingCommentStart = "# fin : ";

// The dates the form can write: years 1 to 9999.
constexpr std::int64_t FirstWritableSecond = -62135596800;   // 0001-01-01T00:00:00Z
constexpr std::int64_t LastWritableSecond = 253402300799;    // 9999-12-31T23:59:59Z

void AppendDigits(std::string& text, std::int64_t value, int width) {
    char digits[24];
    const auto end = std::to_chars(digits, std::end(digits), value).ptr;
    text.append(width - std::min<int>(width, static_cast<int>(end - digits)), '0');
    text.append(digits, end);
}

void AppendIsoUtcText(std::string& text, std::int64_t secondsSince1970) {
    const std::int64_t seconds = std::clamp(secondsSince1970, FirstWritableSecond, LastWritableSecond);
    const LocalDateTime t = DateTimeFromTicks(TicksFromSecondsSince1970(seconds));
    AppendDigits(text, t.year, 4);
    text += '-';
    AppendDigits(text, t.month, 2);
    text += '-';
    AppendDigits(text, t.day, 2);
    text += 'T';
    AppendDigits(text, t.hour, 2);
    text += ':';
    AppendDigits(text, t.minute, 2);
    text += ':';
    AppendDigits(text, t.second, 2);
    text += 'Z';
}

// The digest field turned into the digest as the inventory keeps it (hexadecimal digits in lower
// case), in place; false when it is no digest (the field then left as it was).
bool NormalizeDigestField(std::string& text) {
    if (text.empty() || text == UnreadableDigest) return true;
    if (!IsDigestText(text)) return false;
    for (char& c : text) c = LowerAscii(c);
    return true;
}

bool NeedsQuotes(std::string_view text) {
    return text.find_first_of(";\"\r\n") != std::string_view::npos || text.starts_with(' ') ||
           text.ends_with(' ') || text.starts_with('#');
}

void AppendCsvField(std::string& line, std::string_view text) {
    if (!NeedsQuotes(text)) {
        line += text;
        return;
    }
    line += '"';
    for (const char c : text) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// What a spreadsheet would start a formula with, and the mark that keeps it text.
bool NeedsFormulaMark(std::string_view path) {
    return !path.empty() && std::string_view("=+-@\t\r'").find(path.front()) != std::string_view::npos;
}

void AppendCsvPathField(std::string& line, std::string_view path) {
    if (!NeedsFormulaMark(path)) {
        AppendCsvField(line, path);
        return;
    }
    std::string marked = "'";
    marked += path;
    AppendCsvField(line, marked);
}

std::string ClosingComment(std::size_t files) {
    return std::string(ClosingCommentStart) + std::to_string(files) + (files > 1 ? " fichiers" : " fichier");
}

// Whether the first line of bytes that is neither empty nor a comment is the header line: true or
// false, or nothing while that line is not whole (more bytes may come unless final).
std::optional<bool> StartsWithHeader(std::string_view bytes, bool final) {
    if (bytes.starts_with(ByteOrderMark)) bytes.remove_prefix(ByteOrderMark.size());
    else if (!final && ByteOrderMark.starts_with(bytes)) return std::nullopt;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", at);
        if (end == at) {
            ++at;
            continue;
        }
        if (end == std::string_view::npos && !final) return std::nullopt;
        const std::string_view line = bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (!line.starts_with('#')) return line == InventoryColumns;
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return final ? std::optional<bool>(false) : std::nullopt;
}

}  // namespace

// The reading of an inventory's bytes as they come, one physical line or record after the other: an
// item is read once it is whole (its line end is there, and the byte after it, so that a CR LF is
// never cut); the bytes of an item not yet whole wait for the next piece.
class InventoryFileReader::Reader {
public:
    Reader(std::string fileName, OnEntry onEntry) : fileName_(std::move(fileName)), onEntry_(std::move(onEntry)) {}

    void Add(std::string_view piece) {
        buffer_.erase(0, at_);
        buffer_ += piece;
        at_ = 0;
        ReadWholeItems();
    }

    Inventory Finish() {
        final_ = true;
        ReadWholeItems();
        if (!announcedFiles_)
            throw Truncated("sa dernière ligne « " + ClosingComment(entries_) + " » manque.");
        if (*announcedFiles_ != entries_)
            throw Truncated("sa ligne de fin annonce " + std::to_string(*announcedFiles_) + " fichier(s), il en contient " +
                            std::to_string(entries_) + ".");
        return std::move(inventory_);
    }

private:
    void ReadWholeItems() {
        bytes_ = buffer_;
        // A file that is no inventory at all is told so, whatever its first lines hold.
        if (!headerChecked_) {
            const auto header = StartsWithHeader(bytes_, final_);
            if (!header) return;
            if (!*header) throw MissingHeader();
            headerChecked_ = true;
            if (bytes_.starts_with(ByteOrderMark)) at_ = ByteOrderMark.size();
        }
        while (at_ < bytes_.size() && ItemIsWhole()) ReadItem();
    }

    // Whether the item at at_ is whole in the bytes at hand, or holds a fault that ReadItem finds in
    // them. Records and unread folders are looked through field by field as ReadField reads them: a
    // quote opens quotes only at a field's start (elsewhere it is a character of the field); within
    // quotes, line ends belong to the field, "" is a quote and a lone quote closes them. Other
    // comments end at the first line end. What was looked through is not looked through again when
    // more bytes come (an item cut by many pieces costs its length once).
    bool ItemIsWhole() {
        if (final_) return true;
        const std::string_view item = bytes_.substr(at_);
        for (const std::string_view structured : {UnreadFolderComment, CarriedComment})
            if (item.size() < structured.size() && structured.starts_with(item)) return false;
        const bool hasFields =
            item.front() != '#' || item.starts_with(UnreadFolderComment) || item.starts_with(CarriedComment);
        std::size_t& i = scanned_;
        while (i < item.size()) {
            switch (scan_) {
                case Scan::FieldStart:
                    if (hasFields && item[i] == '"') {
                        ++i;
                        scan_ = Scan::Quoted;
                        break;
                    }
                    scan_ = Scan::Unquoted;
                    [[fallthrough]];
                case Scan::Unquoted: {
                    const std::size_t end = item.find_first_of(hasFields ? ";\r\n" : "\r\n", i);
                    if (end == std::string_view::npos) {
                        i = item.size();
                        return false;
                    }
                    i = end;
                    if (item[i] == ';') {
                        ++i;
                        scan_ = Scan::FieldStart;
                        break;
                    }
                    // The line end that ends the item: whole once the byte after it is there (is a
                    // LF next to a CR?).
                    return i + 1 < item.size();
                }
                case Scan::Quoted: {
                    const std::size_t quote = item.find('"', i);
                    if (quote == std::string_view::npos) {
                        i = item.size();
                        return false;
                    }
                    i = quote + 1;
                    scan_ = Scan::QuoteInQuoted;
                    break;
                }
                case Scan::QuoteInQuoted:
                    if (item[i] == '"') {
                        ++i;
                        scan_ = Scan::Quoted;
                        break;
                    }
                    // The quotes closed: only ";" or a line end may follow (ReadField refuses anything else).
                    if (item[i] != ';' && !IsLineEnd(item[i])) return true;
                    scan_ = Scan::Unquoted;
                    break;
            }
        }
        return false;
    }

    void ReadItem() {
        scanned_ = 0;
        scan_ = Scan::FieldStart;
        const char c = bytes_[at_];
        if (IsLineEnd(c)) {
            SkipLineEnd();
            return;
        }
        announcedFiles_.reset();
        if (bytes_.substr(at_).starts_with(UnreadFolderComment)) {
            auto [path, reason] = ReadPathAndReason(UnreadFolderComment, "dossier illisible");
            inventory_.unreadFolders.push_back({std::move(path), std::move(reason)});
        } else if (bytes_.substr(at_).starts_with(CarriedComment)) {
            auto [path, reason] = ReadPathAndReason(CarriedComment, "non lu");
            inventory_.carried.push_back({std::move(path), std::move(reason)});
        } else if (bytes_.substr(at_).starts_with(ClosingCommentStart)) {
            announcedFiles_ = ReadClosingComment();
        } else if (c == '#') {
            inventory_.comments.push_back(ReadComment());
        } else if (!headerSeen_) {
            if (CurrentLine() != InventoryColumns) throw MissingHeader();
            at_ += std::string_view(InventoryColumns).size();
            SkipLineEnd();
            headerSeen_ = true;
        } else {
            onEntry_(ReadEntry());
            ++entries_;
        }
    }

    std::string_view CurrentLine() const {
        const std::size_t end = bytes_.find_first_of("\r\n", at_);
        return bytes_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_);
    }

    // Past one CR LF, CR or LF, if one is there.
    void SkipLineEnd() {
        if (at_ >= bytes_.size() || !IsLineEnd(bytes_[at_])) return;
        if (bytes_[at_] == '\r' && at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '\n') ++at_;
        ++at_;
        ++line_;
    }

    std::string ReadComment() {
        const std::size_t startLine = line_;
        std::string_view text = CurrentLine();
        at_ += text.size();
        SkipLineEnd();
        text.remove_prefix(1);
        if (text.starts_with(' ')) text.remove_prefix(1);
        if (!IsValidUtf8(text)) throw Invalid(startLine, "le texte n'est pas en UTF-8.");
        return std::string(text);
    }

    // The two fields of a structured comment that starts with prefix; what names it in the messages.
    std::pair<std::string, std::string> ReadPathAndReason(std::string_view prefix, const std::string& what) {
        const std::size_t startLine = line_;
        const std::size_t start = at_;
        at_ += prefix.size();
        std::pair<std::string, std::string> fields;
        ReadField(fields.first, startLine);
        if (fields.first.starts_with('\'')) fields.first.erase(0, 1);   // the mark of CsvPathField, as in a record
        if (at_ < bytes_.size() && bytes_[at_] == ';') {
            ++at_;
            ReadField(fields.second, startLine);
        } else if (at_ < bytes_.size()) {
            throw Invalid(startLine, what + " sans raison.");
        }
        ThrowIfCut(startLine);
        if (at_ < bytes_.size() && !IsLineEnd(bytes_[at_])) throw Invalid(startLine, what + " : champ de trop.");
        if (!IsValidUtf8(bytes_.substr(start, at_ - start))) throw Invalid(startLine, "le texte n'est pas en UTF-8.");
        SkipLineEnd();
        return fields;
    }

    // "# fin : 12 fichiers": the number of files.
    std::size_t ReadClosingComment() {
        const std::size_t startLine = line_;
        const std::string_view line = CurrentLine();
        at_ += line.size();
        SkipLineEnd();
        const std::string_view text = line.substr(ClosingCommentStart.size());
        const std::size_t space = text.find(' ');
        const std::string_view unit = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        const auto count = ReadDigits(text.substr(0, space), INT64_MAX);
        if (!count || (unit != "fichier" && unit != "fichiers") || !IsValidUtf8(line)) {
            if (final_ && at_ == bytes_.size()) throw Truncated("sa ligne de fin est coupée.");
            throw Invalid(startLine, "ligne de fin incorrecte.");
        }
        return static_cast<std::size_t>(*count);
    }

    // The entry of the next record, as views of the fields read (valid until the next record).
    InventoryEntryView ReadEntry() {
        const std::size_t startLine = line_;
        const std::size_t start = at_;
        std::size_t count = 0;
        for (;;) {
            if (count < FieldCount) {
                ReadField(fields_[count], startLine);
            } else {
                ReadField(extraField_, startLine);
            }
            ++count;
            if (at_ < bytes_.size() && bytes_[at_] == ';') {
                ++at_;
                continue;
            }
            break;
        }
        const std::size_t end = at_;
        ThrowIfCut(startLine);
        SkipLineEnd();
        if (!IsValidUtf8(bytes_.substr(start, end - start))) throw Invalid(startLine, "le texte n'est pas en UTF-8.");
        if (count != FieldCount)
            throw Invalid(startLine, "nombre de champs incorrect (" + std::to_string(count) + " au lieu de 5).");
        return EntryOfFields(startLine);
    }

    // The closing comment always follows the records and the folders not read: one of them that
    // ends the file without its line end was cut.
    void ThrowIfCut(std::size_t startLine) const {
        if (final_ && at_ == bytes_.size())
            throw Truncated("sa ligne " + std::to_string(startLine) + " s'arrête au milieu d'un enregistrement.");
    }

    // One field, quoted or not; at_ then stands on the ";" or line end that follows it, or at the end.
    void ReadField(std::string& field, std::size_t startLine) {
        field.clear();
        if (at_ < bytes_.size() && bytes_[at_] == '"') {
            ReadQuotedField(field, startLine);
            return;
        }
        std::size_t end = at_;
        while (end < bytes_.size() && bytes_[end] != ';' && !IsLineEnd(bytes_[end])) ++end;
        field.assign(bytes_.substr(at_, end - at_));
        at_ = end;
    }

    void ReadQuotedField(std::string& field, std::size_t startLine) {
        ++at_;
        for (;;) {
            const std::size_t quote = bytes_.find('"', at_);
            if (quote == std::string_view::npos) throw Invalid(startLine, "un guillemet ouvert n'est pas refermé.");
            const std::string_view piece = bytes_.substr(at_, quote - at_);
            CountLineEnds(piece, quote);
            field += piece;
            at_ = quote + 1;
            if (at_ < bytes_.size() && bytes_[at_] == '"') {
                field += '"';
                ++at_;
                continue;
            }
            break;
        }
        if (at_ < bytes_.size() && bytes_[at_] != ';' && !IsLineEnd(bytes_[at_]))
            throw Invalid(startLine, "du texte suit le guillemet qui ferme un champ.");
    }

    // Counts the line ends within a quoted piece that ends at byte pieceEnd of the file.
    void CountLineEnds(std::string_view piece, std::size_t pieceEnd) {
        for (std::size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] == '\n') ++line_;
            if (piece[i] != '\r') continue;
            const bool crLf = i + 1 < piece.size() ? piece[i + 1] == '\n'
                                                   : pieceEnd < bytes_.size() && bytes_[pieceEnd] == '\n';
            if (!crLf) ++line_;
        }
    }

    InventoryEntryView EntryOfFields(std::size_t startLine) {
        InventoryEntryView entry;
        const auto size = ReadDigits(fields_[1], INT64_MAX);
        if (!size) throw Invalid(startLine, "taille « " + fields_[1] + " » incorrecte.");
        const auto modified = ParseIsoUtcText(fields_[2]);
        if (!modified) throw Invalid(startLine, "date « " + fields_[2] + " » incorrecte.");
        const auto precision = ParsePrecisionText(fields_[3]);
        if (!precision) throw Invalid(startLine, "précision « " + fields_[3] + " » inconnue.");
        if (!NormalizeDigestField(fields_[4])) throw Invalid(startLine, "empreinte MD5 « " + fields_[4] + " » incorrecte.");
        entry.path = fields_[0];
        if (entry.path.starts_with('\'')) entry.path.remove_prefix(1);   // the mark of CsvPathField
        entry.facts = {*size, *modified, *precision};
        entry.md5 = fields_[4];
        return entry;
    }

    InvalidInventory Invalid(std::size_t line, const std::string& what) const {
        return InvalidInventory("Inventaire « " + fileName_ + " » invalide, ligne " + std::to_string(line) + " : " +
                                what);
    }

    InvalidInventory Truncated(const std::string& what) const {
        return InvalidInventory("L'inventaire « " + fileName_ + " » est tronqué : " + what);
    }

    InvalidInventory MissingHeader() const {
        return InvalidInventory("Le fichier « " + fileName_ +
                                " » n'est pas un inventaire : la ligne d'en-tête « " + InventoryColumns +
                                " » manque.");
    }

    const std::string fileName_;
    const OnEntry onEntry_;
    std::string buffer_;       // the bytes not read yet, from at_ on
    std::string_view bytes_;   // buffer_
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    bool final_ = false;       // no more bytes will come
    // Of the item at at_, the bytes looked through without finding its end, and where they left off.
    enum class Scan { FieldStart, Unquoted, Quoted, QuoteInQuoted };
    std::size_t scanned_ = 0;
    Scan scan_ = Scan::FieldStart;
    bool headerChecked_ = false, headerSeen_ = false;
    std::optional<std::size_t> announcedFiles_;   // while the last item read is the closing comment
    std::size_t entries_ = 0;
    Inventory inventory_;      // its comments and unread folders
    std::array<std::string, FieldCount> fields_;   // reused from one record to the next
    std::string extraField_;
};

InventoryFileReader::InventoryFileReader(std::string fileName, OnEntry onEntry)
    : reader_(std::make_unique<Reader>(std::move(fileName), std::move(onEntry))) {}

InventoryFileReader::~InventoryFileReader() = default;

void InventoryFileReader::Add(std::string_view bytes) { reader_->Add(bytes); }

Inventory InventoryFileReader::Finish() { return reader_->Finish(); }

InventoryEntries::InventoryEntries(std::initializer_list<InventoryEntry> entries) {
    reserve(entries.size());
    for (const InventoryEntry& entry : entries) push_back(entry);
}

void InventoryEntries::push_back(const InventoryEntryView& entry) {
    static_assert(sizeof(Stored) <= 32);
    if (entry.path.size() > UINT32_MAX || entry.md5.size() > UINT8_MAX)
        throw std::length_error("InventoryEntries: text too long");
    const TextBlocks::Place place = texts_.Append(entry.path, entry.md5);
    entries_.push_back({place, entry.facts.size, entry.facts.modifiedUtc, static_cast<std::uint32_t>(entry.path.size()),
                        static_cast<std::uint8_t>(entry.md5.size()), static_cast<std::uint8_t>(entry.facts.precision)});
}

InventoryEntryView InventoryEntries::operator[](std::size_t k) const {
    const Stored& entry = entries_[k];
    return {texts_.View(entry.place, 0, entry.pathLength),
            {entry.size, entry.modifiedUtc, static_cast<DatePrecision>(entry.precision)},
            texts_.View(entry.place, entry.pathLength, entry.md5Length)};
}

bool InventoryEntries::operator==(const InventoryEntries& other) const {
    if (size() != other.size()) return false;
    for (std::size_t k = 0; k < size(); ++k)
        if ((*this)[k] != other[k]) return false;
    return true;
}

namespace {

std::vector<std::string_view> PathsOf(const std::vector<UnreadFolder>& folders) {
    std::vector<std::string_view> paths;
    paths.reserve(folders.size());
    for (const auto& folder : folders) paths.push_back(folder.path);
    return paths;
}

}  // namespace

UnreadFolderIndex::UnreadFolderIndex(const std::vector<UnreadFolder>& folders)
    : folders_(&folders), byPath_(PathsOf(folders)) {}

const UnreadFolder* UnreadFolderIndex::Above(std::string_view path) const {
    if (folders_->empty()) return nullptr;
    // The listed folder itself (""), then each folder on the path.
    std::size_t end = 0, from = 0;
    for (;;) {
        const std::size_t k = byPath_.Find(path.substr(0, end));
        if (k != FirstIndexTable::None) return &(*folders_)[k];
        end = path.find('\\', from);
        if (end == std::string_view::npos) return nullptr;
        from = end + 1;
    }
}

std::vector<std::string_view> PathsOf(const Inventory& inventory) {
    std::vector<std::string_view> paths;
    paths.reserve(inventory.entries.size());
    for (const auto& entry : inventory.entries) paths.push_back(entry.path);
    return paths;
}

std::string IsoUtcText(std::int64_t secondsSince1970) {
    std::string text;
    AppendIsoUtcText(text, secondsSince1970);
    return text;
}

std::optional<std::int64_t> ParseIsoUtcText(std::string_view text) {
    // "YYYY-MM-DDTHH:MM:SSZ"
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    const auto year = ReadDigits(text.substr(0, 4), 9999);
    const auto month = ReadDigits(text.substr(5, 2), 12);
    const auto day = ReadDigits(text.substr(8, 2), 31);
    const auto hour = ReadDigits(text.substr(11, 2), 23);
    const auto minute = ReadDigits(text.substr(14, 2), 59);
    const auto second = ReadDigits(text.substr(17, 2), 59);
    if (!year || !month || !day || !hour || !minute || !second || *year < 1) return std::nullopt;
    if (!IsValidDate(*year, static_cast<int>(*month), static_cast<int>(*day))) return std::nullopt;
    return SecondsSince1970({*year, static_cast<int>(*month), static_cast<int>(*day), static_cast<int>(*hour),
                             static_cast<int>(*minute), static_cast<int>(*second)});
}

const char* PrecisionText(DatePrecision precision) {
    switch (precision) {
        case DatePrecision::Minute: return "min";
        case DatePrecision::Day: return "jour";
        case DatePrecision::Second: break;
    }
    return "s";
}

std::optional<DatePrecision> ParsePrecisionText(std::string_view text) {
    if (text == "s") return DatePrecision::Second;
    if (text == "min") return DatePrecision::Minute;
    if (text == "jour") return DatePrecision::Day;
    return std::nullopt;
}

void AppendInventoryHead(std::string& bytes, const std::vector<std::string>& comments) {
    bytes += ByteOrderMark;
    // A comment of several lines becomes as many comment lines: nothing of it may start a record.
    for (const auto& comment : comments) {
        std::size_t from = 0;
        for (;;) {
            const std::size_t end = comment.find_first_of("\r\n", from);
            const std::string_view line =
                std::string_view(comment).substr(from, end == std::string::npos ? std::string::npos : end - from);
            // A free comment that reads like a structured one is written without the space.
            const bool structured = line.starts_with(UnreadFolderComment.substr(2)) ||
                                    line.starts_with(CarriedComment.substr(2)) || line.starts_with(ClosingCommentStart.substr(2));
            bytes += structured ? "#" : "# ";
            bytes += line;
            bytes += "\r\n";
            if (end == std::string::npos) break;
            from = end + (comment.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        }
    }
    bytes += InventoryColumns;
    bytes += "\r\n";
}

void AppendInventoryRecord(std::string& bytes, std::string_view path, const FileFacts& facts, std::string_view md5) {
    AppendCsvPathField(bytes, path);
    bytes += ';';
    AppendDigits(bytes, facts.size, 1);
    bytes += ';';
    AppendIsoUtcText(bytes, facts.modifiedUtc);
    bytes += ';';
    bytes += PrecisionText(facts.precision);
    bytes += ';';
    AppendCsvField(bytes, md5);
    bytes += "\r\n";
}

void AppendInventoryEnd(std::string& bytes, const std::vector<CarriedRecord>& carried,
                        const std::vector<UnreadFolder>& unreadFolders, std::size_t files) {
    // The fields quoted as a record's fields are: a line end in them is kept, as in a path.
    auto appendReason = [&bytes](std::string_view reason) {
        bytes += ';';
        AppendCsvField(bytes, reason);
        bytes += "\r\n";
    };
    for (const auto& record : carried) {
        bytes += CarriedComment;
        AppendCsvPathField(bytes, record.path);   // the path as its record writes it
        appendReason(record.reason);
    }
    for (const auto& folder : unreadFolders) {
        bytes += UnreadFolderComment;
        AppendCsvPathField(bytes, folder.path);   // marked as a record's path: a formula stays text
        appendReason(folder.reason);
    }
    bytes += ClosingComment(files);
    bytes += "\r\n";
}

std::string InventoryFileBytes(const Inventory& inventory) {
    std::size_t size = 256;
    for (const auto& entry : inventory.entries) size += entry.path.size() + entry.md5.size() + 48;
    std::string bytes;
    bytes.reserve(size);
    AppendInventoryHead(bytes, inventory.comments);
    for (const auto& entry : inventory.entries) AppendInventoryRecord(bytes, entry.path, entry.facts, entry.md5);
    AppendInventoryEnd(bytes, inventory.carried, inventory.unreadFolders, inventory.entries.size());
    return bytes;
}

bool LooksLikeInventory(std::string_view bytes) { return *StartsWithHeader(bytes, true); }

Inventory ParseInventory(std::string_view bytes, const std::string& fileName) {
    InventoryEntries entries;
    InventoryFileReader reader(fileName, [&entries](const InventoryEntryView& entry) { entries.push_back(entry); });
    reader.Add(bytes);
    Inventory inventory = reader.Finish();
    inventory.entries = std::move(entries);
    return inventory;
}

std::string CsvField(std::string_view text) {
    std::string field;
    AppendCsvField(field, text);
    return field;
}

std::string CsvPathField(std::string_view path) {
    std::string field;
    AppendCsvPathField(field, path);
    return field;
}
