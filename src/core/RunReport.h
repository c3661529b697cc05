#pragma once

// The run report (-pr): one JSON object a line for the line's own systems.
// The records are plain structs filled by the run; this module turns each
// into its line. Keys are stable and in lower snake case; every record names
// the report format's version and its own kind.

#include "core/RunOptions.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

inline constexpr int kRunReportVersion = 1;

// A local wall-clock time with its offset from UTC.
struct ReportTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    int utcOffsetMinutes = 0; // local time minus UTC
};

// "2024-05-01T10:15:30.123+02:00": ISO 8601 with milliseconds and offset.
std::string isoTime(const ReportTime& time);

// A failure as the operator saw it: its code (an ErrorCode value or an
// HRESULT, written as 0x%08X) and its text.
struct ReportFailure {
    std::uint32_t code = 0;
    std::string text;
};

struct ReportStep {
    std::string name;
    ReportTime start;
    std::int64_t durationMs = 0;
    bool succeeded = false;
};

struct ReleaseInfo {
    std::string name;
    std::string version;
};

struct RunStartRecord {
    ReportTime time;
    bool checkOnly = false; // -check: the packages are checked, no phone is used
    std::string programVersion;
    std::string logFilePath;
    std::string productApiPath;
    std::optional<ReleaseInfo> release; // absent when the Product API gave none
    RunOptions options;                 // the connection, steps, options and packages
};

struct VariantRecord {
    ReportTime time; // when the variant ended
    std::string package;
    std::size_t position = 0; // 1-based, as in the label "(position/count)"
    std::size_t count = 0;
    bool succeeded = false;
    // The phone's identity as the steps read it; absent when not read.
    std::optional<std::string> imei;
    std::optional<std::string> productType;
    std::optional<std::string> productId;
    std::vector<ReportStep> steps;
    std::int32_t flashAttempts = 0;
    std::optional<std::string> sprFile;
    std::optional<ReportFailure> failure;
};

struct RunEndRecord {
    ReportTime time;
    std::size_t variantCount = 0;
    std::size_t succeeded = 0;
    std::size_t failed = 0;       // distinct failed packages, as in the summary
    std::size_t notProcessed = 0; // packages not reached when the run ended early
    std::optional<std::string> failedListPath;
    std::uint32_t exitCode = 0;
    std::int64_t durationMs = 0;
    std::optional<ReportFailure> failure; // the failure that ended the run early
};

// Builds the record lines (without the line end). Texts in the records are in
// the ANSI code page; toUtf8 converts each one for the UTF-8 report.
class RunReportLines {
  public:
    using TextConversion = std::function<std::string(const std::string&)>;
    explicit RunReportLines(TextConversion toUtf8) : toUtf8_(std::move(toUtf8)) {}

    std::string runStart(const RunStartRecord& record) const;
    std::string variant(const VariantRecord& record) const;
    std::string runEnd(const RunEndRecord& record) const;

  private:
    TextConversion toUtf8_;
};

// The failure rate in percent, F / n * 100 rounded to two decimals (0 for no package).
double failureRatePercent(std::size_t failed, std::size_t variantCount);

} // namespace quarn
