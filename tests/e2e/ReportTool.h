#pragma once

// The run report as the line's own systems read it: Debian's Python with its
// jsonschema and csv modules, run from a test.

#include "QuarnRun.h"

#include <string>
#include <vector>

namespace quarn::e2e {

// The Linux path of a file, for the Linux programs that read the reports.
std::string unixPath(const std::string& windowsPath);

struct ToolResult {
    unsigned long exitCode = 0;
    std::string output;
};

// Runs tests/e2e/report_tool.py with `arguments`.
ToolResult reportTool(const std::vector<std::string>& arguments);

// Every record of the report file against the schema, by a real validator.
ToolResult validateReport(const std::string& path);

} // namespace quarn::e2e
