/*
 * Words the ways a run can stop, for the console, the log and the run report. The notices and the
 * log line take the source's name from stopSourceText, and stopSourceKey derives its key from that
 * same text, so a change of wording there changes the report's key as well.
 */
#include "core/RunStop.h"

namespace quarn {

std::string stopSourceText(StopSource source) {
    switch (source) {
    case StopSource::ctrlC:
        return "Ctrl+C";
    case StopSource::ctrlBreak:
        return "Ctrl+Break";
    case StopSource::consoleClosed:
        return "console closed";
    case StopSource::logoff:
        return "logoff";
    case StopSource::shutdown:
        return "shutdown";
    case StopSource::stationGone:
        return "the station is gone";
    case StopSource::none:
        // Leaves the switch for the return below, which also answers a value outside the
        // enumerators.
        break;
    }
    return "none";
}

std::string stopSourceKey(StopSource source) {
    std::string key = stopSourceText(source);
    // "Ctrl+C" becomes "ctrl_c": plus signs and spaces turn into underscores, and ASCII capitals
    // are lowered without regard to the locale.
    for (char& c : key)
        c = (c == '+' || c == ' ') ? '_'
                                   : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return key;
}

std::string stopAfterPackageNotice(StopSource source) {
    return "Stop requested (" + stopSourceText(source) +
           "): the run ends after the current package. Press Ctrl+C again to stop at once.";
}

std::string stopAtOnceNotice(StopSource source) {
    return "Stop requested (" + stopSourceText(source) +
           "): the run stops now and puts the phone back in a safe state.";
}

std::string runStoppedLogLine(const RunStop& stop, std::size_t packagesEnded,
                              std::size_t packageCount) {
    return std::string("The run was stopped (") + stopSourceText(stop.source) +
           (stop.atOnce ? ", at once" : ", after the current package") + ") after " +
           std::to_string(packagesEnded) + " of " + std::to_string(packageCount) + " packages.";
}

} // namespace quarn
