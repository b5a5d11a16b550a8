// The texts of the program's message boxes, shared by every window.
#pragma once

#include <string>

inline constexpr char ProgramTitle[] = "Varnolet";
// The version that "Version" shows and that a report of an internal fault names.
inline constexpr char ProgramVersion[] = "2.4";

// The text of the error box: "Erreur !", two line feeds and the message.
std::string ErrorBoxText(const std::string& message);

// The text of the default error report: the failure's message, with a "." added unless it
// already ends in "." or in a character that sorts before it ("!", a space...).
std::string FailureReportText(const std::string& message);
