#pragma once

// The run report (-pr): one JSON object a line for the line's own systems.
// The records are plain structs filled by the run; this module turns each
// into its line. Keys are stable and in lower snake case; every record names
// the report format's version, its own kind and the run it belongs to.
// The format's version goes up only when a key changes or goes; keys that
// are added leave it as it is.

#include "core/PhoneChangeSet.h"
#include "core/RunOptions.h"
#include "core/RunStop.h"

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

// What every record says about the run it belongs to.
struct RunIdentity {
    std::string runId; // a UUID, new for every run
    // The computer's and the process's user name, in UTF-8 already: they
    // come from the system as UTF-16 and need not fit the code page.
    std::string station;
    std::string operatorName;
    bool checkOnly = false; // -check: the packages are checked, no phone is used
};

struct RunStartRecord {
    ReportTime time;
    // Written again because the report file was replaced during the run.
    bool reportFileReplaced = false;
    std::string programVersion;
    std::string logFilePath;
    std::string productApiPath;
    std::optional<ReleaseInfo> release; // absent when the Product API gave none
    RunOptions options;                 // the connection, steps, options and packages
};

// A station's phone whose process ended (the station ended it, or it died)
// while it had changed the phone: what it had changed, what a process of the
// station put back, what is still left and why.
struct PutBackReport {
    PhoneChangeSet changes;
    PhoneChangeSet putBack;
    PhoneChangeSet left;
    std::optional<std::string> errorText;
};

struct VariantRecord {
    ReportTime time; // when the variant ended
    std::string package;
    std::size_t position = 0; // 1-based, as in the label "(position/count)"
    std::size_t count = 0;
    bool succeeded = false;
    // The phone's identity as the steps (or the report at the variant's end)
    // read it; absent when not read, and then identityError says why.
    std::optional<std::string> imei;
    std::optional<std::string> productType;
    std::optional<std::string> productId;
    std::optional<std::string> identityError;
    // The package by content: SHA-256 (lower-case hex) of the VPL file and
    // of its configuration document, and the flash files handed to the
    // flasher with their total size.
    std::optional<std::string> vplSha256;
    std::optional<std::string> configurationSha256;
    std::optional<std::size_t> flashFileCount;
    std::optional<std::uint64_t> flashBytes;
    std::vector<ReportStep> steps;
    std::int32_t flashAttempts = 0;
    std::int64_t durationMs = 0; // from the variant's start to its record
    std::optional<std::string> sprFile;
    bool sprFileOverwritten = false; // it replaced one written earlier in the run
    std::optional<ReportFailure> failure;
    std::optional<PutBackReport> putBack; // a station's phone ended during the package
};

// The name of the step that failed the variant: the first failed step;
// empty when none did.
std::string failedStepName(const VariantRecord& record);

struct RunEndRecord {
    ReportTime time;
    std::size_t variantCount = 0;
    std::size_t succeeded = 0;
    std::size_t failed = 0;       // distinct failed packages, as in the summary
    std::size_t notProcessed = 0; // packages not reached when the run ended early
    std::optional<std::string> failedListPath;
    std::uint32_t exitCode = 0;
    std::int64_t durationMs = 0;
    std::optional<ReportFailure> failure;      // the failure that ended the run early
    std::optional<RunStop> stop;               // how the operator stopped the run
    std::optional<std::string> resumeListPath; // the list of the packages not done
    // A station's phones that were left changed: their process ended and
    // what it left could not all be put back.
    struct PhoneLeftChanged {
        std::size_t number = 0;
        std::string connection;
        PhoneChangeSet left;
    };
    std::vector<PhoneLeftChanged> phonesLeftChanged;
};

// Builds the record lines (without the line end). Texts in the records are in
// the ANSI code page; toUtf8 converts each one for the UTF-8 report.
class RunReportLines {
  public:
    using TextConversion = std::function<std::string(const std::string&)>;
    RunReportLines(TextConversion toUtf8, RunIdentity run)
        : toUtf8_(std::move(toUtf8)), run_(std::move(run)) {}

    std::string runStart(const RunStartRecord& record) const;
    std::string variant(const VariantRecord& record) const;
    std::string runEnd(const RunEndRecord& record) const;

    // The CSV form (.csv report paths): one row per package, fields quoted
    // as RFC 4180 asks, without the row's CR LF.
    static std::string csvHeader();
    std::string csvRow(const VariantRecord& record) const;

  private:
    TextConversion toUtf8_;
    RunIdentity run_;
};

// One CSV field: quoted, with its quotes doubled, when it holds a quote, a
// comma, a CR or an LF; as it is otherwise.
std::string csvField(const std::string& text);

// The failure rate in percent, F / n * 100 rounded to two decimals (0 for no package).
double failureRatePercent(std::size_t failed, std::size_t variantCount);

} // namespace quarn
