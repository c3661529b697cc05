#include "ExitCodes.h"

#include <map>

namespace quarn::sweep {

namespace {

ExitReport none() {
    return {};
}

ExitReport message(std::string text) {
    return {ExitReport::Kind::Message, std::move(text)};
}

ExitReport oneReport() {
    return {ExitReport::Kind::OneReport, ""};
}

ExitReport unjudged() {
    return {ExitReport::Kind::Unjudged, ""};
}

} // namespace

std::optional<ExitReport> quarnExitReport(unsigned long code) {
    // Written from quarn's documented exit codes (README, "Exit codes"), not
    // taken from its sources: 2 to 35 are the errors of the run, each with its
    // message or none; 36 and above are the refusals of the table.
    static const std::map<unsigned long, ExitReport> reports = {
        {0, none()},
        {1, none()}, // the usage text
        {2, message("\nERROR: General error.")},
        {3, message("\nERROR: No path containing VPL files was given in arguments.")},
        {4, message("\nERROR: Not able to create Product API loader instance.")},
        {5, message("\nERROR: Data item(s) failed. See logfile for details.")},
        {6, message("\nERROR: No VPL files found in given path.")},
        {7, message("\nERROR: The given Trevik Product API path was not found.")},
        {8, message("\nERROR: The given logfile path was not found.")},
        {9, message("\nERROR: The given output path was not found.")},
        {10, message("\nERROR: The given VPL path was not found.")},
        {11, message("\nERROR: The given file containing VPL paths was not found.")},
        {12, message("\nERROR: Unable to get path to Trevik Product API from registry.")},
        {13, message("\nERROR: The connection sharing parameters were malformed.")},
        {14, message("\nERROR: Unable to locate R&D certificate file.")},
        {15, message("\nERROR: This operation is not supported for KALO phones.")},
        {16, none()},
        {17, message("\nERROR: Unable to locate SIM lock file.")},
        {18, message("\nERROR: Product is not R&D certified.")},
        // The SIM lock data file's refusals print no message of their own.
        {19, none()},
        {20, none()},
        {21, none()},
        {22, none()},
        {23, none()},
        {24, none()},
        {25, none()},
        {26, none()},
        {27, none()},
        {28, none()},
        {29, none()},
        {30, none()},
        {31, none()},
        {32, message("\nERROR: Transition to online state failed.")},
        {33, message("\nERROR: Unknown phone generation detected.")},
        {34, message("\nERROR: Product is in unknown state.")},
        {35, message("\nERROR: Connection sharing failed. Please close all other applications "
                     "that use \nconnection sharing and try again.")},
        {36, none()}, // an SPR file name that names no plain file in the output folder
        {37, message("\nERROR: A given path or the working directory is longer than 260 "
                     "characters.")},
        {38, oneReport()}, // names the option, the package or the file
        {39, oneReport()}, // names the option and its bound
        {40, oneReport()},
        {41, oneReport()}, // no path, or one that cannot be written
        // Problems found by -check: its lines and summary tell them.
        {42, unjudged()},
        {43, unjudged()},
        {44, unjudged()},
        {45, oneReport()}, // names the option or the list entry
        {46, message("\nERROR: The run was stopped by the operator.")},
        {47, oneReport()},
        {48, message("\nERROR: Nothing to flash: no file of the package is left in the list of "
                     "flashing files.")},
        {50, oneReport()}, // the flasher's list holds no file
        {51, oneReport()}, // no folder for the package
    };
    auto found = reports.find(code);
    if (found == reports.end())
        return std::nullopt;
    return found->second;
}

} // namespace quarn::sweep
