/*
 * Tells a real digest from other texts by length first, then digits.
 */
#include "listing/digest_text.h"

#include <algorithm>

#include "text/integers.h"

bool IsDigestText(std::string_view text) {
    return text.size() == DigestTextLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return HexDigitValue(c) >= 0; });
}
