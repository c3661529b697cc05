#pragma once

// The run's page (-ph): one HTML file made from the run's own report
// records, written whole (a temporary file renamed into place) when the run
// starts, after each package and at the end, so that a browser's reload
// shows the run as it goes. While the run goes the page asks the browser to
// reload it every few seconds; once the run_end is in, it no longer does.

#include "core/RunReportReader.h"

#include <string>

namespace quarn {

class RunPageFile {
  public:
    RunPageFile(std::string path, std::string programVersion)
        : path_(std::move(path)), programVersion_(std::move(programVersion)) {}

    // Takes one record of the run (a run report line, UTF-8 JSON; a line
    // that is no record is left out) and writes the page anew. False when
    // the page could not be written: the one there before stays.
    bool record(const std::string& line);

  private:
    std::string path_;
    std::string programVersion_;
    ReportRuns records_;
};

} // namespace quarn
