#pragma once

// The phones of a station (-cf): a file with one connection string a line,
// read as a -vf list is read.

#include "core/Options.h"

namespace quarn {

// Fills options.phoneConnections from the -cf file, each string normalised as
// -c's; nothing without -cf, or with -check (the check uses no phone). The
// file's faults raise the codes of the same faults of a -vf list (not found
// 11, no connection string in it or unreadable 6, no text 40, a character
// the code page cannot carry 38). -c beside -cf, and -cs with more than one
// phone (sharing needs a port of its own), raise kStationProblem.
void readPhoneList(CommandLine& commandLine, const PathPlatform& platform);

} // namespace quarn
