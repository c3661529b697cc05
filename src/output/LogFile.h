#pragma once

#include <string>

namespace quarn {

// The run's log file. Every line is opened, appended in one write and closed,
// so it is complete in the file when writeLine returns and a reader can follow
// the log during the run.
class LogFile {
  public:
    void setPath(std::string path) { path_ = std::move(path); }
    const std::string& path() const { return path_; }
    // Appends "<date> / <time> : <text>" and CR LF. A file that cannot be
    // opened loses the line silently.
    void writeLine(const std::string& text) const;

  private:
    std::string path_;
};

} // namespace quarn
