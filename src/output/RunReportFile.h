#pragma once

// Writing the run report: each record is one line, appended whole, flushed
// and closed when it happens, so a dashboard can follow the file and a run
// that dies loses nothing already written.

#include "core/RunReport.h"

#include <string>

namespace quarn {

// Appends `record` and an LF to the file at `path` in one write; false when
// the file cannot be opened or the write fails.
bool appendReportLine(const std::string& path, const std::string& record);

// The local time now, with its offset from UTC.
ReportTime reportTimeNow();

// ANSI code page text as UTF-8; unchanged when the system cannot convert it.
std::string ansiToUtf8(const std::string& text);

} // namespace quarn
