#pragma once

// The command line of a phone process that a station starts: the station's
// own arguments, the list of phones replaced by the phone's one connection,
// quoted so that the new process reads back exactly these arguments.

#include "core/StationMessage.h"

#include <string>
#include <vector>

namespace quarn {

// One argument quoted for a command line as CommandLineToArgvW and the C
// runtime split it: as it is when it holds no blank, tab, line break or
// quote and is not empty; else in quotes, with every quote and the
// backslashes before a quote or the closing quote doubled as those rules ask.
std::string quoteArgument(const std::string& argument);

// The arguments quoted, separated by one blank.
std::string joinCommandLine(const std::vector<std::string>& arguments);

// The arguments of phone `link.number`'s process: the station's own (the
// first, the program, left out), every "-cf FILE" replaced by "-c
// CONNECTION" once, and the station's hidden switch with `link`.
std::vector<std::string> phoneProcessArguments(const std::vector<std::string>& stationArguments,
                                               const std::string& connection,
                                               const StationLinkArgument& link);

} // namespace quarn
