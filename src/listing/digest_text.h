// The digest of a file as the listing, the reports and the inventories write it: 32 hexadecimal
// digits of its MD5, or "illisible".
#pragma once

#include <cstddef>
#include <string_view>

// The digest text of a file that exists but cannot be read, or no longer exists.
inline constexpr char UnreadableDigest[] = "illisible";

// The length of a known digest's text.
inline constexpr std::size_t DigestTextLength = 32;

// Whether a digest text is a known digest: 32 hexadecimal digits (not empty, not "illisible").
bool IsDigestText(std::string_view text);
