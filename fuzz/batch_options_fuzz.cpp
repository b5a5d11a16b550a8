// Fuzz target of the batch front end's command line. One input is a command line after the
// program's name, its arguments separated by NUL bytes (which no real argument holds). The whole
// line is read as options and each argument as an ftp:// address. Only BatchUsageError may be
// thrown. An address read has a user, a host and a port in range, folder names that are not
// empty, and reads back the same once written again from its parts; a command read has what its
// kind needs, display options only with --liste (--md5 with --inventaire too), and --actif only
// with an FTP folder.
//
// Built for libFuzzer (VARNOLET_LIBFUZZER) it is that entry point alone; built with g++ it has the
// driver of fuzz_driver.h.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "ui/batch_options.h"

namespace {

void Require(bool condition, const char* what, std::string_view text) {
    fuzz::Require(condition, "fuzz-batch-options", what, text);
}

std::vector<std::string> Arguments(std::string_view bytes) {
    std::vector<std::string> arguments;
    if (bytes.empty()) return arguments;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = bytes.find('\0', start);
        arguments.emplace_back(bytes.substr(start, end - start));
        if (end == std::string_view::npos) return arguments;
        start = end + 1;
    }
}

// Every byte but the unreserved ones of an address as %XX.
std::string PercentEncoded(std::string_view text) {
    std::string encoded;
    for (const char c : text) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += c;
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(c));
            encoded += code;
        }
    }
    return encoded;
}

// The address of these parts: the host in brackets when it holds ":", "[" or "]", the port always.
std::string AddressOf(const FtpFolderUrl& target) {
    const bool bracketed = target.host.find_first_of(":[]") != std::string::npos;
    std::string address = "ftp://" + PercentEncoded(target.user) + "@" +
                          (bracketed ? "[" + target.host + "]" : target.host) + ":" + std::to_string(target.port);
    std::size_t start = 0;
    while (start <= target.folder.size() && !target.folder.empty()) {
        std::size_t end = target.folder.find('\\', start);
        if (end == std::string::npos) end = target.folder.size();
        address += "/" + PercentEncoded(std::string_view(target.folder).substr(start, end - start));
        start = end + 1;
    }
    return address;
}

bool SameAddress(const FtpFolderUrl& a, const FtpFolderUrl& b) {
    return a.user == b.user && a.host == b.host && a.port == b.port && a.folder == b.folder;
}

void CheckAddress(const std::string& text) {
    FtpFolderUrl target;
    try {
        target = ParseFtpFolderUrl(text);
    } catch (const BatchUsageError&) {
        return;
    }
    Require(IsFtpUrl(text), "an address read without ftp://", text);
    Require(target.port >= 1 && target.port <= 65535, "a port out of range", text);
    Require(!target.user.empty(), "an address without a user", text);
    Require(!target.host.empty() && target.host.find_first_of("/@") == std::string::npos, "a host with a / or @",
            text);
    Require(!target.folder.starts_with('\\') && !target.folder.ends_with('\\') &&
                target.folder.find("\\\\") == std::string::npos,
            "an empty folder name", text);
    const std::string rewritten = AddressOf(target);
    FtpFolderUrl again;
    try {
        again = ParseFtpFolderUrl(rewritten);
    } catch (const BatchUsageError&) {
        Require(false, "an address rewritten from its parts refused", rewritten);
    }
    Require(SameAddress(again, target), "an address rewritten from its parts reads otherwise", rewritten);
}

bool HasDisplayOptions(const DisplayOptions& options) {
    return options.pathForm != FullPath || options.showDates || options.hideExtensions || options.showDigests ||
           options.forwardSlashes || !options.prefix.empty() || !options.suffix.empty();
}

void CheckCommand(const std::vector<std::string>& arguments, std::string_view text) {
    BatchCommand command;
    try {
        command = ParseBatchArguments(arguments);
    } catch (const BatchUsageError&) {
        return;
    }
    switch (command.kind) {
        case BatchCommand::Help:
            Require(command.folder.empty() && !command.output && !command.ftp, "help with a command", text);
            break;
        case BatchCommand::List:
        case BatchCommand::Report:
        case BatchCommand::Inventory:
            Require(!command.folder.empty(), "no folder", text);
            break;
        case BatchCommand::Compare:
            Require(!command.reports[0].empty() && !command.reports[1].empty(), "a report to compare missing", text);
            break;
        default: Require(false, "an unknown command", text);
    }
    const bool onlyDigests = HasDisplayOptions(command.options) && !HasDisplayOptions([&] {
        DisplayOptions withoutDigests = command.options;
        withoutDigests.showDigests = false;
        return withoutDigests;
    }());
    Require(command.kind == BatchCommand::List || !HasDisplayOptions(command.options) ||
                (command.kind == BatchCommand::Inventory && onlyDigests),
            "display options outside --liste (--md5 aside for --inventaire)", text);
    const int form = command.options.pathForm;
    Require(form == FullPath || form == RelativePath || form == FileNameOnly || form == ParentAndRelativePath,
            "an unknown path form", text);
    const std::string& folder = command.kind == BatchCommand::Compare ? command.reports[1] : command.folder;
    const bool ftpFolder = command.kind != BatchCommand::Help && IsFtpUrl(folder);
    Require(command.ftp.has_value() == ftpFolder, "an FTP folder missed or made up", text);
    if (command.ftp) Require(SameAddress(*command.ftp, ParseFtpFolderUrl(folder)), "the FTP folder", text);
    Require(!command.activeMode || command.ftp, "--actif without an FTP folder", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> arguments = Arguments(bytes);
    for (const auto& argument : arguments) CheckAddress(argument);
    CheckCommand(arguments, bytes);
    return 0;
}

#ifndef VARNOLET_LIBFUZZER

#include "fuzz_driver.h"

int main(int argc, char** argv) {
    using namespace std::string_literals;
    const fuzz::Target target{
        "fuzz-batch-options",
        "FuzzBatchOptions",
        {
            "--liste\0C:\\Data\\Photos\\\0--chemin\0parent\0--dates\0--sans-extensions\0--md5\0--barres-obliques"s,
            "--liste\0D:\\\0--debut\0copy \0--fin\0 x\0--sortie\0liste.txt"s,
            "--liste\0ftp://marie@ftp.example.org:2121/pub/%C3%A9t%C3%A9/\0--actif\0--chemin\0relatif"s,
            "--rapport\0ftp://jean.dupont%40maison@[::1]:21/Mes%20photos\0--sortie\0r.rap"s,
            "--rapport\0ftp://a@h\0--sortie\0C:\\Rapports\\lundi.rap"s,
            "--comparer\0lundi.rap\0mardi.rap\0--sortie\0c.txt"s,
            "--aide"s,
            "--liste\0x\0/?"s,
            "--liste\0ftp://a@h:0/x%2Fy//z%5C"s,
        },
        {"\0"s, "--liste", "--rapport", "--inventaire", "--comparer", "--reprendre", "--format", "csv", "--tolerance",
         "--heure-ete", "--tls", "--sans-tls", "--mlsd", "--connexions", "--exclure", "--inclure", "*.tmp", "--chemin", "complet", "relatif", "nom", "parent", "--dates",
         "--sans-extensions", "--md5", "--barres-obliques", "--debut", "--fin", "--actif", "--sortie", "--aide", "-h",
         "/?", "ftp://", "@", ":", "/", "//", "%", "%2", "%2F", "%5C", "%00", "%0A", "%C3%A9", "[", "]", "::1", "0",
         "21", "65535", "65536", "99999", "000021", "\xC3\xA9", "\\"},
        6000,
    };
    return fuzz::RunDriver(argc, argv, target);
}

#endif
