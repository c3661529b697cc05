#pragma once

// How the operator stopped a run, and the texts that say so.

#include <string>

namespace quarn {

// stationGone: a station's phone process whose station's pipe broke (the
// station ended); only such a phone's log names it.
enum class StopSource { none, ctrlC, ctrlBreak, consoleClosed, logoff, shutdown, stationGone };

struct RunStop {
    StopSource source = StopSource::none;
    // Stopped when the Product API call under way returned (a second press,
    // a press before the first package, the console closing), rather than
    // after the package under way.
    bool atOnce = false;
};

// The error text of the package under way when the run stopped at once.
inline constexpr const char* kStoppedPackageText = "The run was stopped by the operator.";

// "Ctrl+C", "Ctrl+Break", "console closed", "logoff", "shutdown".
std::string stopSourceText(StopSource source);
// The same for the run report: "ctrl_c", "ctrl_break", "console_closed", ...
std::string stopSourceKey(StopSource source);

// Shown and logged at the first Ctrl+C or Ctrl+Break during a package.
std::string stopAfterPackageNotice(StopSource source);
// Shown and logged when the run stops at once.
std::string stopAtOnceNotice(StopSource source);
// Logged when the run ends stopped: how and how far it got.
std::string runStoppedLogLine(const RunStop& stop, std::size_t packagesEnded,
                              std::size_t packageCount);

} // namespace quarn
