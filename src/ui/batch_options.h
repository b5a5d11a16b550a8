// The command line of the batch front end varnolet-cli.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "listing/line_composition.h"

struct BatchCommand {
    enum Kind { Help, List, Report, Compare };
    Kind kind = Help;
    std::string folder;                 // --liste DOSSIER or --rapport DOSSIER, as given
    std::string reports[2];             // --comparer RAPPORT1 RAPPORT2
    DisplayOptions options;
    std::optional<std::string> output;  // --sortie FICHIER; standard output when absent
};

// A command line that cannot be understood; the message is French and names the fault.
class BatchUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments after the program's name, UTF-8.
BatchCommand ParseBatchArguments(const std::vector<std::string>& arguments);

// The French usage text printed by --aide.
const char* BatchUsageText();
