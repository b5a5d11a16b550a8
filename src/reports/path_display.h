// A file path shortened to fit a label: leading folders give way to "..." one at a time.
#pragma once

#include <functional>
#include <string>

// The path itself when width(path) <= maxWidth; else C:\...\b\c\x.rap, C:\...\c\x.rap, … then
// ...\x.rap, then the file name alone, the first that fits (the name is never cut).
std::string ShortenedPath(const std::string& path, int maxWidth, const std::function<int(const std::string&)>& width);
