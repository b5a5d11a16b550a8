#include "ui/command_line.h"

#include <algorithm>

bool NamesReport(const std::string& argument) {
    const auto dot = argument.find_last_of('.');
    if (dot == std::string::npos) return false;
    const auto separator = argument.find_last_of("\\:");
    if (separator != std::string::npos && separator > dot) return false;
    std::string extension = argument.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == ".rap";
}
