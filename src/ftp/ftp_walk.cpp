#include "ftp/ftp_walk.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text/name_escape.h"
#include "text/utf8.h"

namespace {

// One folder of the walk: its path, its listing, the texts of its names and the next line to read.
struct Level {
    std::string path;
    StringList lines;
    FtpFolderNames names;
    std::size_t next = 0;
};

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A path of many levels as a message shows it: its first and last three names around "…".
std::string ShortenedPath(const std::string& path) {
    constexpr int Kept = 3;
    std::size_t headEnd = 0;
    for (int i = 0; i < Kept && headEnd != std::string::npos; ++i) headEnd = path.find('\\', headEnd + (i > 0));
    std::size_t tailStart = path.size();
    for (int i = 0; i < Kept && tailStart != std::string::npos; ++i)
        tailStart = tailStart == 0 ? std::string::npos : path.rfind('\\', tailStart - 1);
    if (headEnd == std::string::npos || tailStart == std::string::npos || tailStart <= headEnd) return path;
    return path.substr(0, headEnd) + "\\…" + path.substr(tailStart);
}

}  // namespace

std::string FtpTooDeepMessage(const std::string& path) {
    return "Listage arrêté au dossier « " + ShortenedPath(path) +
           " » : il est à plus de 1 000 niveaux sous le dossier choisi. Le serveur présente sans "
           "doute comme un dossier un lien vers l'un de ses dossiers parents, ce qui ferait tourner "
           "le listage sans fin.";
}

ListedFile FtpListedFile(std::string path, const FtpListEntry& entry, const WalkOptions& options, const MonthNames& months,
                         std::optional<std::int64_t> mlsdUtcToLocalTicks) {
    const std::int64_t seconds = SecondsSince1970(entry.Modified);
    ListedFile file{std::move(path), {}, {}, {entry.Size, seconds, entry.Precision}};
    if (options.dateTexts)
        file.dateText = mlsdUtcToLocalTicks
                            ? FileDateText(TicksFromSecondsSince1970(seconds), *mlsdUtcToLocalTicks, months)
                            : ListingDateFormat(entry.Modified, months);
    return file;
}

void FtpWalk::ListWithMlsdWhenOffered(std::int64_t utcToLocalTicks) {
    mlsd_ = session_.OffersMlsd();
    utcToLocalTicks_ = utcToLocalTicks;
}

// folder: the current folder's path, named by the message of a listing cut short.
StringList FtpWalk::FetchListing(const std::string* folder) {
    try {
        return mlsd_ ? session_.FetchMlsdListing() : session_.FetchListing();
    } catch (const FtpListingCutError&) {
        if (!folder) throw;
        throw FtpListingCutError(ListingCutText(folder));
    }
}

std::optional<std::string> WhyNoFileName(const FtpListEntry& entry) {
    const std::string& name = entry.Name;
    if (name.empty()) return "nom vide";
    if (name.find_first_of(std::string_view("/\\\r\n\0", 5)) != std::string::npos)
        return "le nom contient «\u00A0/\u00A0», «\u00A0\\\u00A0», un saut de ligne ou un caractère nul";
    if (!entry.IsDirectory && (name == "." || name == "..")) return "un fichier ne peut pas s'appeler «\u00A0" + name + "\u00A0»";
    return std::nullopt;
}

std::string UnreadableEntryText(const std::string& folder, const std::string& line, const std::string& why) {
    const std::string where = folder.empty() ? "le dossier de connexion" : "le dossier «\u00A0" + folder + "\u00A0»";
    const std::string end = why.ends_with('.') ? "" : ".";
    return "Entrée illisible dans " + where + "\u00A0: " + why + end + "\r\nLigne\u00A0: «\u00A0" + ShownListingLine(line) +
           "\u00A0»";
}

// Whether the entry of the line can be listed: the line read, the name a file's name. Otherwise the
// handler hears of it (false), or the walk stops.
bool FtpWalk::Vetted(const std::string& folder, const std::string& line, FtpListEntry& entry) {
    const std::optional<std::string> why = WhyNotListable([this](const std::string& l) { return ParseLine(l); }, line, entry);
    if (!why) return true;
    const std::string text = session_.DecodeName(line);
    if (!onUnreadable_) throw FtpListLineError(UnreadableEntryText(folder, text, *why));
    onUnreadable_(folder, ShownListingLine(text), *why);
    return false;
}

std::optional<std::string> WhyNotListable(const FtpLineParser& parse, const std::string& line, FtpListEntry& entry) {
    try {
        entry = parse(line);
    } catch (const FtpListLineError& e) {
        return std::string(e.what());
    }
    if (entry.IsDirectory && (entry.Name == "." || entry.Name == "..")) return std::nullopt;
    return WhyNoFileName(entry);
}

FtpFolderNames::FtpFolderNames(const StringList& lines, const FtpLineParser& parse, const FtpNameDecoder& decode) {
    if (std::all_of(lines.begin(), lines.end(), [](const std::string& line) { return IsValidUtf8(line); })) return;
    // How many names of the folder each text stands for, and the names not in UTF-8 with theirs.
    std::unordered_map<std::string, int> namesOfText;
    std::vector<std::pair<std::string, std::string>> decoded;
    for (const std::string& line : lines) {
        if (IsListingNoise(line)) continue;
        FtpListEntry entry;
        try {
            if (WhyNotListable(parse, line, entry)) continue;
        } catch (const std::exception&) {
            continue;   // the walk tells it when it meets the line
        }
        if (IsValidUtf8(entry.Name)) {
            ++namesOfText[entry.Name];
        } else {
            std::string text = decode(entry.Name);
            ++namesOfText[text];
            decoded.emplace_back(std::move(entry.Name), std::move(text));
        }
    }
    for (auto& [bytes, text] : decoded)
        if (namesOfText[text] > 1) meetingOthers_.insert(std::move(bytes));
}

std::string FtpFolderNames::Text(const std::string& bytes, const FtpNameDecoder& decode, bool* escaped) const {
    std::string text;
    if (IsValidUtf8(bytes)) {
        text = bytes.find('<') == std::string::npos ? bytes : EscapedNameOfBytes(bytes);
    } else if (meetingOthers_.contains(bytes)) {
        text = EscapedNameOfBytes(bytes);
    } else {
        // A text that lost bytes comes escaped already, and one that would read as an escape must be.
        text = decode(bytes);
        if (HoldsNameEscape(text)) text = EscapedNameOfBytes(bytes);
    }
    if (escaped) *escaped = HoldsNameEscape(text);
    return text;
}

std::optional<std::string> ListedFolderBytes(const StringList& lines, const std::string& name, const FtpLineParser& parse,
                                             const FtpNameDecoder& decode, const std::function<void()>& pump) {
    const FtpFolderNames names(lines, parse, decode);
    for (const std::string& line : lines) {
        pump();
        if (IsListingNoise(line)) continue;
        FtpListEntry entry;
        if (WhyNotListable(parse, line, entry)) continue;   // names no folder
        if ((entry.IsDirectory || entry.IsLink) && names.Text(entry.Name, decode) == name) return entry.Name;
    }
    return std::nullopt;
}

std::string FtpFolderNameBytes(const std::string& name, const std::function<StringList()>& listParent,
                               const FtpLineParser& parse, const FtpNameDecoder& decode, const std::function<void()>& pump) {
    if (HoldsNameEscape(name))
        if (std::optional<std::string> bytes = BytesOfEscapedName(name)) return *bytes;
    if (IsAscii(name)) return name;
    return ListedFolderBytes(listParent(), name, parse, decode, pump).value_or(name);
}

FtpListEntry FtpWalk::ParseLine(const std::string& line) { return mlsd_ ? ParseMlsdLine(line) : parser_.Parse(line, today_); }

void FtpWalk::AddFile(std::string path, const FtpListEntry& entry) {
    sink_.Add(FtpListedFile(std::move(path), entry, options_, months_,
                            mlsd_ ? std::optional<std::int64_t>(utcToLocalTicks_) : std::nullopt));
}

std::string ShownListingLine(const std::string& line) {
    std::string shown;
    for (const char c : line) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}

std::string FtpPathLastComponent(const std::string& path) { return TextAfterLast(path, "\\"); }

std::string FtpPathParent(const std::string& path) {
    const std::size_t cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string FtpChildPath(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "\\" + name;
}

FtpWalk::FtpWalk(ListedFileSink& sink, const WalkOptions& options, const CancelToken& cancel, FtpSession& session,
                 FtpListParser& parser, const LocalDateTime& today, const MonthNames& months, std::function<void()> pump)
    : sink_(sink), options_(options), cancel_(cancel), session_(session), parser_(parser), today_(today), months_(months),
      pump_(std::move(pump)) {}

void FtpWalk::ListFromLoginFolder(const std::string& folder) {
    const std::string parent = FtpPathParent(folder);
    std::size_t start = 0;
    while (start < parent.size()) {
        std::size_t cut = parent.find('\\', start);
        if (cut == std::string::npos) cut = parent.size();
        session_.ChangeFolder(FolderBytes(parent.substr(start, cut - start)));
        start = cut + 1;
    }
    ListFtpFolder(folder);
}

// The bytes that name the folder `name` (a text) in the current folder. ASCII characters are the
// same bytes in every encoding, so such a name goes as it is. Any other name is looked up in the
// current folder's listing and goes as the bytes listed for it; when no entry matches, its UTF-8
// bytes go and the server's answer tells.
std::string FtpWalk::FolderBytes(const std::string& name) {
    return FtpFolderNameBytes(
        name, [this] { return FetchListing(); }, [this](const std::string& line) { return ParseLine(line); },
        [this](std::string_view bytes) { return session_.DecodeName(bytes); }, pump_);
}

void FtpWalk::ListFtpFolder(const std::string& folder) {
    std::vector<Level> levels;
    const FtpLineParser parse = [this](const std::string& line) { return ParseLine(line); };
    const FtpNameDecoder decode = [this](std::string_view bytes) { return session_.DecodeName(bytes); };
    const auto enter = [&](std::string path, const std::string& bytes) {
        if (!path.empty()) session_.ChangeFolder(bytes);
        StringList lines = FetchListing(&path);
        FtpFolderNames names(lines, parse, decode);
        levels.push_back({std::move(path), std::move(lines), std::move(names)});
    };
    enter(folder, folder.empty() ? std::string() : FolderBytes(FtpPathLastComponent(folder)));
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.lines.size()) {
            if (!level.path.empty()) session_.ChangeFolder("..");
            levels.pop_back();
            if (!levels.empty()) pump_();   // the parent's entry of this folder is done
            continue;
        }
        if (cancel_.Requested()) return;
        const std::string& line = level.lines[level.next++];
        pump_();
        // A summary line ("total 24") or a blank line is no entry.
        if (IsListingNoise(line)) continue;
        FtpListEntry entry;
        if (!Vetted(level.path, line, entry)) continue;
        if (entry.IsDirectory && (entry.Name == "." || entry.Name == "..")) continue;
        bool escaped = false;
        std::string path = FtpChildPath(level.path, level.names.Text(entry.Name, decode, &escaped));
        if (!WalkTakesEntry(filter_, PathBelowFolder(path, folder), entry.IsDirectory)) continue;
        if (escaped && onEscaped_) onEscaped_(path);
        if (entry.IsDirectory) {
            if (levels.size() > MaxFtpWalkDepth) throw std::runtime_error(FtpTooDeepMessage(path));
            enter(std::move(path), entry.Name);   // `level` is no longer valid from here
            continue;
        }
        AddFile(std::move(path), entry);
        pump_();
    }
}
