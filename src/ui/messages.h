// Texts of the program's message boxes.
#pragma once

#include <string>
#include <vector>

inline constexpr char ProgramTitle[] = "Varnolet";

// The text of ShowError's box.
std::string ErrorBoxText(const std::string& message);

// The text of the default error report: the failure's message, with a "." added unless it
// already ends in "." or in a character that sorts before it ("!", a space...).
std::string FailureReportText(const std::string& message);

// Tells that a listing is incomplete, naming the first few folders that could not be read.
std::string UnreadableFoldersText(const std::vector<std::string>& folders);
