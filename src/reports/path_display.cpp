/*
 * Cuts a path at its backslashes, then joins ever fewer of the pieces until the caller's width
 * function accepts the result. The same function measures each candidate, so maxWidth must be in
 * its unit.
 */
#include "reports/path_display.h"

#include <vector>

namespace {

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t cut = path.find('\\'); cut != std::string::npos; cut = path.find('\\', start)) {
        parts.push_back(path.substr(start, cut - start));
        start = cut + 1;
    }
    parts.push_back(path.substr(start));
    return parts;
}

std::string Joined(const std::vector<std::string>& parts, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < parts.size(); ++i) text += (i > from ? "\\" : "") + parts[i];
    return text;
}

// How many components name the drive: "C:", or "", "", server and share of \\server\share.
std::size_t DriveComponents(const std::vector<std::string>& parts) {
    // \\server\share\a\x.rap cuts into six components, the first two empty, and four of them name
    // the drive. Five is the least that leaves a file name after the share.
    const bool network = parts.size() >= 5 && parts[0].empty() && parts[1].empty();
    return network ? 4 : 1;
}

}  // namespace

std::string ShortenedPath(const std::string& path, int maxWidth, const std::function<int(const std::string&)>& width) {
    if (width(path) <= maxWidth) return path;
    const std::vector<std::string> parts = Components(path);
    if (parts.size() < 2) return path;
    // parts: the drive, the folders, the file name.
    const std::size_t driveParts = DriveComponents(parts);
    const std::string drive = Joined(std::vector<std::string>(parts.begin(), parts.begin() + driveParts), 0);
    // Starting one past the first folder makes sure that "..." replaces something: C:\a\b\x.rap
    // tries kept = 2, then 3, while C:\x.rap skips the loop.
    for (std::size_t kept = driveParts + 1; kept < parts.size(); ++kept) {
        const std::string candidate = drive + "\\...\\" + Joined(parts, kept);
        if (width(candidate) <= maxWidth) return candidate;
    }
    const std::string name = parts.back();
    const std::string withoutDrive = "...\\" + name;
    if (width(withoutDrive) <= maxWidth) return withoutDrive;
    return name;
}
