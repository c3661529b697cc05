#pragma once

// Writing the run report: each record is one line, appended whole, flushed
// and closed when it happens, so a dashboard can follow the file and a run
// that dies loses nothing already written. Several quarns may append to one
// report: each append holds a lock on the file for its few steps.

#include "core/RunReport.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quarn {

// What an append found in the file before it wrote.
struct ReportFileState {
    bool isNew = false;    // empty: a CSV report starts with its header
    bool replaced = false; // not the file this run wrote to before
};

// The report file of one run. It remembers the file it wrote to, so that a
// file deleted or replaced during the run is noticed.
class RunReportFile {
  public:
    explicit RunReportFile(std::string path, std::string lineEnd = "\n")
        : path_(std::move(path)), lineEnd_(std::move(lineEnd)) {}

    // Appends what `compose` gives for the file's state, in one write. A last
    // line left without its line end (a crash, a full disk) gets one first,
    // so that what follows is a line of its own. Nothing when the file
    // cannot be opened; false then, or when the write fails.
    bool append(const std::function<std::string(const ReportFileState&)>& compose,
                ReportFileState* found = nullptr);

  private:
    struct Identity {
        unsigned long volume = 0;
        std::uint64_t index = 0;
        std::uint64_t sizeAfterWrite = 0;
    };
    std::string path_;
    std::string lineEnd_;
    std::optional<Identity> written_; // the file as this run last left it
};

// True for a report path ending in ".csv" (any case): the CSV form.
bool isCsvReportPath(const std::string& path);

// The local time now, with its offset from UTC.
ReportTime reportTimeNow();

// ANSI code page text as UTF-8; unchanged when the system cannot convert it.
std::string ansiToUtf8(const std::string& text);

} // namespace quarn
