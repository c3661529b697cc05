#pragma once

// A station: several phones (-cf) driven at once, each by a quarn process of
// its own, with one package queue, one console, one summary, one pair of
// lists and one run report.

#include "core/RunOptions.h"
#include "platform/PhoneClaim.h"

#include <string>
#include <vector>

namespace quarn {

// Runs the batch of `options` on the phones of options.phoneConnections;
// `arguments` are the station's own (the phone processes get them with their
// connection in place of -cf); `claims` hold the phones, in their order, and
// each goes with its phone's process. A phone process whose command line
// would be cut refuses the station before anything runs
// (kStationProblem). Returns the exit code: 0 when the batch ran
// to its end, 46 when stopped, 47 when a list could not be written; raises
// the failure that ended the batch otherwise (the first failure under -a,
// the last phone's failure when every phone left).
int runStation(const std::string& version, const std::string& commandLine,
               const RunOptions& options, const std::vector<std::string>& arguments,
               std::vector<PhoneClaim> claims);

} // namespace quarn
