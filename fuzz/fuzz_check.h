// The checks of a fuzz target, in both builds: a broken invariant is reported with the text it was
// found on, then the program aborts, which libFuzzer and the test runner both take as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// The text with its control bytes, quotes, backslashes and non-ASCII bytes as C escapes.
inline std::string Escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

inline void Require(bool condition, const char* program, const char* what, std::string_view text) {
    if (condition) return;
    std::fprintf(stderr, "%s: %s\non: \"%s\"\n", program, what, Escaped(text).c_str());
    std::abort();
}

}  // namespace fuzz
