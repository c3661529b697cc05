#include "ExitCodes.h"

#include <map>

namespace quarn::sweep {

std::optional<std::string> quarnExitMessage(unsigned long code) {
    // Written from quarn's documented exit codes, not taken from its sources.
    static const std::map<unsigned long, std::string> messages = {
        {0, ""},
        {1, ""}, // the usage text
        {2, "\nERROR: General error."},
        {3, "\nERROR: No path containing VPL files was given in arguments."},
        {4, "\nERROR: Not able to create Product API loader instance."},
        {5, "\nERROR: Data item(s) failed. See logfile for details."},
        {6, "\nERROR: No VPL files found in given path."},
        {7, "\nERROR: The given Trevik Product API path was not found."},
        {8, "\nERROR: The given logfile path was not found."},
        {9, "\nERROR: The given output path was not found."},
        {10, "\nERROR: The given VPL path was not found."},
        {11, "\nERROR: The given file containing VPL paths was not found."},
        {12, "\nERROR: Unable to get path to Trevik Product API from registry."},
        {13, "\nERROR: The connection sharing parameters were malformed."},
        {14, "\nERROR: Unable to locate R&D certificate file."},
        {15, "\nERROR: This operation is not supported for KALO phones."},
        {16, ""},
        {17, "\nERROR: Unable to locate SIM lock file."},
        {18, "\nERROR: Product is not R&D certified."},
        {19, ""},
        {20, ""},
        {21, ""},
        {22, ""},
        {23, ""},
        {24, ""},
        {25, ""},
        {26, ""},
        {27, ""},
        {29, ""},
        {30, ""},
        {31, ""},
        {32, "\nERROR: Transition to online state failed."},
        {33, "\nERROR: Unknown phone generation detected."},
        {34, "\nERROR: Product is in unknown state."},
        {35, "\nERROR: Connection sharing failed. Please close all other applications that use "
             "\nconnection sharing and try again."},
        {36, ""}, // an SPR file name that names no plain file in the output folder
        {37, "\nERROR: A given path or the working directory is longer than 260 characters."},
        {46, "\nERROR: The run was stopped by the operator."},
    };
    auto found = messages.find(code);
    if (found == messages.end())
        return std::nullopt;
    return found->second;
}

} // namespace quarn::sweep
