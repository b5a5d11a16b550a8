// The MD5 digest of a file's whole content, as text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The 32-digit digest text of the file that path names, or UnreadableDigest ("illisible") when it
// cannot be opened or read, or no longer names a file. Never throws.
std::string FileDigestHex(const std::string& path);

// The same for a path in system form. keepGoing runs between large pieces of the file (to let the
// window live); when it gives false, the digest is abandoned and nothing is returned. A file whose
// size or last-write time differs after the reading from before it changed while it was read: its
// digest is UnreadableDigest too, since the bytes read may be of no version of the file. When the
// digest is UnreadableDigest, failure (if given) tells why, in French.
std::optional<std::string> FileDigestHex(const std::wstring& systemPath, const std::function<bool()>& keepGoing,
                                         std::string* failure = nullptr);

// The same for the file whose identity (its file ID on its volume) is id in the folder at
// folderSystemPath: a file that its name cannot reach (under Wine, two names that the system gives
// alike).
std::optional<std::string> FileDigestHexById(const std::wstring& folderSystemPath, std::uint64_t id,
                                             const std::function<bool()>& keepGoing, std::string* failure = nullptr);
