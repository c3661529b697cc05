#pragma once

#include <functional>
#include <string>

namespace quarn {

// The run's log file. Every line is opened, appended in one write and closed,
// so it is complete in the file when writeLine returns and a reader can follow
// the log during the run.
class LogFile {
  public:
    void setPath(std::string path) { path_ = std::move(path); }
    const std::string& path() const { return path_; }
    // Appends "<date> / <time> : <text>" and CR LF. A line that cannot be
    // written is lost; the first such loss is reported (below).
    void writeLine(const std::string& text) const;

    // Called once, with the log file path, when a line could not be written:
    // a run must not go on unlogged without a word.
    using FailureReport = std::function<void(const std::string& logFilePath)>;
    void onFirstFailure(FailureReport report) { failureReport_ = std::move(report); }

  private:
    void reportFailure() const;

    std::string path_;
    FailureReport failureReport_;
    mutable bool failureReported_ = false;
};

} // namespace quarn
