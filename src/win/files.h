// Reading and writing whole files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The bytes of a file, or nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path);

// The folder of the running program, without a trailing "\".
std::string ProgramFolder();

// Writes bytes to a temporary file in the same folder, then moves it over path. Throws
// std::runtime_error with a French message naming the file when anything fails; the file that
// was there before is then left untouched.
void WriteFileReplacing(const std::string& path, std::string_view bytes);
