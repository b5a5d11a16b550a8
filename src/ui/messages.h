// Texts of the listing's messages.
#pragma once

#include <string>
#include <vector>

// Tells that a listing is incomplete, naming the first few folders that could not be read.
std::string UnreadableFoldersText(const std::vector<std::string>& folders);
