/*
 * Pure string work on the server's bytes: nothing here talks to the connection or checks that a
 * folder exists.
 */
#include "ftp/ftp_server_paths.h"

std::optional<std::string> WorkingFolderOfReply(const FtpReply& reply) {
    if (reply.code != 257) return std::nullopt;
    const std::string text = reply.FirstLineText();
    const std::size_t open = text.find('"');
    if (open == std::string::npos) return std::nullopt;
    std::string folder;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] != '"') {
            folder += text[i];
            continue;
        }
        // Tested before a lone quote may end the name: "/a""b" gives /a"b.
        if (i + 1 < text.size() && text[i + 1] == '"') {
            folder += '"';
            ++i;
            continue;
        }
        return folder.empty() ? std::nullopt : std::optional<std::string>(folder);
    }
    // Without a closing quote, the partial name is dropped.
    return std::nullopt;
}

std::string ServerPathBelow(std::string_view loginFolder, std::string_view pathBelow) {
    std::string path(loginFolder);
    if (pathBelow.empty()) return path;
    // Login folder "/" with "pub" gives "/pub", not "//pub".
    if (path.empty() || path.back() != '/') path += '/';
    return path.append(pathBelow);
}

std::string ChildServerPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

bool FitsServerPath(std::string_view name) {
    // The length 4 keeps the NUL in the set; without it the literal would stop there.
    return name.find_first_of(std::string_view("/\r\n\0", 4)) == std::string_view::npos;
}
