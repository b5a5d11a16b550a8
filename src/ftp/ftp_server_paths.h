// Folders of a server reached by their path, without moving through the folders above them: the
// path below the login folder ("/" between the names, as the server's bytes), the login folder's
// own path from the reply to PWD, and the two joined.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ftp/ftp_reply.h"

// The folder named in a 257 reply to PWD (RFC 959): the text between the first quote and the next
// quote that is not doubled, with doubled quotes read as one. Nothing when the reply holds none.
std::optional<std::string> WorkingFolderOfReply(const FtpReply& reply);

// A folder below the login folder given by its path below it (empty for the login folder itself),
// as an absolute path of the server: loginFolder, "/" and the path.
std::string ServerPathBelow(std::string_view loginFolder, std::string_view pathBelow);

// The path below the login folder of the folder `name` (bytes) in the folder `parent` (a path of
// the same kind).
std::string ChildServerPath(const std::string& parent, const std::string& name);

// Whether a name can be part of such a path: it holds no "/" (which would name another folder),
// and no CR, LF or NUL (which no command can carry).
bool FitsServerPath(std::string_view name);
