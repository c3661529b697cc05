#pragma once

// The command line of a phone process that a station starts: the station's
// own arguments, the list of phones replaced by the phone's one connection,
// quoted so that the new process reads back exactly these arguments.

#include "core/StationMessage.h"

#include <cstddef>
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

// The arguments of phone `link.number`'s process: the station's hidden
// switch with `link` first, then the station's own arguments (the first, the
// program, left out), every "-cf FILE" replaced by "-c CONNECTION" once.
std::vector<std::string> phoneProcessArguments(const std::vector<std::string>& stationArguments,
                                               const std::string& connection,
                                               const StationLinkArgument& link);

// The longest command line that a process can be started with: 32,767
// characters with the NUL that ends it. Windows refuses a longer one; Wine
// cuts it without a word, and what is cut off is lost to the process.
inline constexpr std::size_t kMaxCommandLineLength = 32766;

// The longest link text (stationLinkText) that a station gives a phone: its
// pipe name, the phone's number, the run id and the log number.
inline constexpr std::size_t kMaxStationLinkLength = 128;

// The length of a phone process's command line as it is started: the
// program's path (`programPathLength` characters) in quotes and a blank in
// front, the link as long as kMaxStationLinkLength. Texts count a character
// for each byte of the code page, which is never fewer than the system
// counts.
std::size_t phoneCommandLineLength(std::size_t programPathLength,
                                   const std::vector<std::string>& stationArguments,
                                   const std::string& connection);

} // namespace quarn
