#pragma once

// The reports mode (-reports FILES -ph PAGE): reads run reports as a line
// collects them (several runs, several stations) and writes one page of all
// their runs, newest first. Loads no Product API and uses no phone.

#include "core/Options.h"

#include <string>

namespace quarn {

// Validates the mode's options, reads every report and writes the page;
// each skipped record is shown as a warning (file and line) and named on the
// page. Returns 0; raises the ErrorCode of a refused option, of no report
// found, or of a page that cannot be written.
int runReportsPage(const std::string& version, CommandLine& commandLine);

} // namespace quarn
