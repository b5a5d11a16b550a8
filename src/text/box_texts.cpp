/*
 * Words error messages; the unsigned comparison lets one ending in an accented letter get its full
 * stop.
 */
#include "text/box_texts.h"

std::string ErrorBoxText(const std::string& message) { return "Erreur !\n\n" + message; }

std::string FailureReportText(const std::string& message) {
    if (message.empty() || static_cast<unsigned char>(message.back()) <= '.') return message;
    return message + ".";
}
