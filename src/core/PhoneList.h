#pragma once

// The phones of a station (-cf): a file with one connection string a line,
// read as a -vf list is read.

#include "core/Options.h"

#include <cstddef>

namespace quarn {

// A connection string names a bus and a phone on it in some 60 characters:
// a longer line of the list is no connection string (and would only make the
// phone's command line long).
inline constexpr std::size_t kMaxConnectionStringLength = 255;

// Fills options.phoneConnections from the -cf file, each line without the
// blanks and tabs around it and normalised as -c's; nothing without -cf, or
// with -check (the check uses no phone). Lines of only blanks and tabs are
// skipped. The file's faults raise the codes of the same faults of a -vf
// list (not found 11, no connection string in it or unreadable 6, no text
// 40, a character the code page cannot carry 38). A line with a control
// character or longer than kMaxConnectionStringLength, -c beside -cf, and
// -cs with more than one phone (sharing needs a port of its own) raise
// kStationProblem, naming the line; two lines that name one phone (by
// phoneName) kPhoneInUse, naming both; more phones than the log ring has
// numbers beside the station's own kNoFreeLogNumber.
void readPhoneList(CommandLine& commandLine, const PathPlatform& platform);

} // namespace quarn
