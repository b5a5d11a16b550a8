// Writing a whole file without ever leaving a half-written one in its place.
#pragma once

#include <string>
#include <string_view>

// Writes bytes to a temporary file in the same folder, then moves it over path. Throws
// std::runtime_error with a French message naming the file when anything fails; the file that
// was there before is then left untouched.
void WriteFileReplacing(const std::string& path, std::string_view bytes);
