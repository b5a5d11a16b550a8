// Paths at the Win32 boundary.
#pragma once

#include <string>

// The form in which the W functions take a path of any length and any name: made absolute,
// "\\?\" (or "\\?\UNC\") before it, separators single, "." and ".." resolved. Names keep their
// trailing dots and spaces. A path that already starts with "\\?\" or "\\.\" is taken as it is.
std::wstring SystemPath(const std::string& path);
// The same for a path in UTF-16 (a name that UTF-8 cannot hold, such as a lone surrogate).
std::wstring SystemPath(std::wstring path);

// A folder named by the user (relative, with a trailing "\", or, under Wine, a Linux path such as
// /tmp/x) in the form the folder dialog gives: absolute, without a trailing "\" but for a drive root.
// A bare drive "D:" stays as it is (the root of that drive).
std::string AbsoluteFolderPath(const std::string& path);

// The folder for temporary files, as GetTempPathW gives it (from %TMP%, %TEMP%...), with its final
// "\", however long it is; empty when the system gives none.
std::string TemporaryFolderPath();
