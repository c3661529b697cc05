#pragma once

// The messages between a station and the phone processes it starts: one JSON
// object a line each way over the phone's pipe. Texts are the system's code
// page bytes; each byte travels as the character of the same number, so that
// any text arrives as it was sent.

#include "core/PhoneChangeSet.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quarn {

enum class StationMessageKind {
    // phone to station
    hello,    // the phone's log file is claimed: `text` names it
    ask,      // ready for a package
    status,   // `text`: the status line the phone's console shows; `colour`
    alive,    // a Product API call returned
    variant,  // a package ended: `position`, `succeeded`, `code` and `text` of
              // its failure, `record` the run report's line, `csvRow` its row
    left,     // a failure ended the phone's run: `code`, `text`
    bye,      // the phone process ends: `code` is its exit code; a put-back
              // process's `text` says why something is left
    changes,  // what the phone process has changed on the phone and not
              // undone: `changes`; a put-back process: what is left
    warning,  // `text`: a warning of the phone's run, for the station's console
    call,     // during a stop at once: `text` names the Product API call under
              // way ("IFlasher.Flash"), empty between calls
    identity, // the phone answered, once connected, with `productType`, `productId`
    // station to phone
    package,         // `path`, `position`, `count`, `last`
    none,            // nothing more to hand out
    stop,            // the package under way ends, then the run: `text` says by what
    stopAtOnce,      // stop when the call under way returns: `text` says by what
    identityChecked, // to `identity`: `text` empty, or why the phone is taken out
};

// How a status text is shown: plain, or as a package's success or failure.
enum class StatusColour { normal, success, error };

struct StationMessage {
    StationMessageKind kind = StationMessageKind::ask;
    std::string text;
    std::string path;
    std::size_t position = 0;
    std::size_t count = 0;
    bool last = false;
    bool succeeded = false;
    std::optional<std::uint32_t> code;
    StatusColour colour = StatusColour::normal;
    std::string record;
    std::string csvRow;
    std::string productType;
    std::string productId;
    PhoneChangeSet changes;
};

// The message as one line of JSON, without its line end.
std::string stationMessageLine(const StationMessage& message);

// The message of one line; none for a line that is no message of this kind
// (not JSON, an unknown kind, a field of the wrong type or missing).
std::optional<StationMessage> parseStationMessage(const std::string& line);

// A status text without its progress: a trailing " (...)" after the
// variant label ("NAME (i/n) : ") goes, so that "L : Flashing phone (40%)" and "(50%)" are the
// same step. Through a pipe a line is written only when this changes.
std::string statusStep(const std::string& text);

// The run report's variant line (UTF-8 JSON) with the phone that ran it
// added as "phone": {"number", "connection", "log_file"} (texts in UTF-8);
// none when the line is no JSON object.
std::optional<std::string> variantLineWithPhone(const std::string& line, std::size_t number,
                                                const std::string& connectionUtf8,
                                                const std::string& logFileUtf8);

// What the station tells a phone process it starts: its pipe, its number
// (1-based, the line of the list of phones) and the station's run id, as one
// argument of the hidden switch.
struct StationLinkArgument {
    std::string pipeName;
    std::size_t number = 0;
    std::string runId;
    // The log number that the station claimed for the phone ("00" to "99"):
    // the phones start together, and each logs under the number that follows
    // the station's in the phones' order.
    std::string logNumber;
};
inline constexpr const char* kStationLinkSwitch = "-stationlink";
std::string stationLinkText(const StationLinkArgument& link);
std::optional<StationLinkArgument> parseStationLink(const std::string& text);

// What a station tells the process that puts a phone back after the phone's
// own process ended: its pipe (over which it tells what is left as it
// undoes each change), the changes to undo, the phone's connection, the
// phone's log (which it continues), and the run's Product API (-pa, empty
// for the registry's) and online time-out (-onto).
struct PutBackOrder {
    std::string pipeName;
    PhoneChangeSet changes;
    std::string connection;
    std::string logFile;
    std::string productApiPath;
    std::int32_t onlineTimeoutMs = 0;
};
inline constexpr const char* kPutBackSwitch = "-putback";
// One argument of the put-back switch: the fields separated by "|", the
// connection string last (a connection string may hold a "|", a path or a
// pipe's name may not).
std::string putBackOrderText(const PutBackOrder& order);
std::optional<PutBackOrder> parsePutBackOrder(const std::string& text);

} // namespace quarn
