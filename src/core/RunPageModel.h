#pragma once

// A run as its page shows it, taken from the run report's records: what the
// run_start says of the run, each package from its variant record, the
// figures from the run_end (or, while the run goes, from the records so
// far). Every value is read with care: a record that lacks a key or holds
// another type gives an empty value, never a failure.

#include "core/RunReportReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

// A time of a record: the instant (milliseconds since 1970 UTC) and the
// record's own offset from UTC, in which the page shows it.
struct PageTime {
    std::int64_t instantMs = 0;
    int offsetMinutes = 0;
};

// "2024-03-09T09:00:00.001+01:00" (the report's form); none for any other text.
std::optional<PageTime> parsePageTime(const std::string& text);

struct PageStep {
    std::string name;
    std::optional<PageTime> start;
    std::int64_t durationMs = 0;
    bool failed = false;
};

struct PagePackage {
    std::size_t position = 0; // 1-based, in the batch
    std::size_t count = 0;
    std::string package;
    std::optional<std::uint64_t> phone; // the station's phone that ran it
    bool failed = false;
    std::string failedStep;
    std::string errorCode;
    std::string errorText;
    std::string sprFile;
    std::int64_t flashAttempts = 0;
    std::int64_t durationMs = 0;
    std::optional<PageTime> end; // the record's time: when the package ended
    std::vector<PageStep> steps;

    // When it began: its first step's start, else its end less its duration.
    std::optional<PageTime> start() const;
};

// A phone of a station.
struct PagePhone {
    std::uint64_t number = 0;
    std::string connection;
    std::size_t done = 0;
    std::size_t failed = 0;
    bool left = false; // taken out of the station by a failure
    std::string leftWhy;
    std::optional<PageTime> leftAt;
};

struct PageRunEnd {
    std::optional<PageTime> time;
    std::uint64_t variantCount = 0;
    std::uint64_t succeeded = 0;
    std::uint64_t failed = 0;
    std::uint64_t notProcessed = 0;
    double failureRate = 0;
    std::uint64_t exitCode = 0;
    std::int64_t durationMs = 0;
    std::string errorCode;
    std::string errorText;
    std::string stoppedBy; // the report's key ("ctrl_c"); empty when not stopped
    bool stoppedAtOnce = false;
    std::string failedListFile;
    std::string resumeListFile;
};

struct PageRun {
    std::string runId;
    bool hasStart = false; // its run_start was among the records
    std::string mode;      // "run" or "check"
    std::string station;
    std::string operatorName;
    std::string programVersion;
    std::string release; // the Product API's, "name version"
    std::string connection;
    std::string logFile;
    std::optional<PageTime> start;
    std::uint64_t variantCount = 0;
    std::vector<std::string> plannedSteps; // the steps every package goes through
    bool isStation = false;                // run_start lists its phones (-cf)
    std::vector<PagePhone> phones;         // a station's, by number
    std::vector<PagePackage> packages;     // in batch order
    std::optional<PageRunEnd> end;
};

PageRun pageRun(const ReportRunRecords& records);

// The figures of the run's summary: from its run_end, or while it goes from
// the packages so far (not processed then counts those not yet ended).
struct RunFigures {
    std::uint64_t packages = 0;
    std::uint64_t done = 0;
    std::uint64_t failed = 0;
    std::uint64_t notProcessed = 0;
    double failureRate = 0;                // percent
    std::optional<double> packagesPerHour; // packages ended an hour of the run's time
    std::optional<std::int64_t> durationMs;
};
RunFigures runFigures(const PageRun& run);

// A step's durations over the run's packages.
struct StepFigures {
    std::string name;
    std::size_t packages = 0;
    std::int64_t medianMs = 0;
    std::int64_t longestMs = 0;
};
// In the order of the planned steps, then any other step as first seen.
std::vector<StepFigures> stepFigures(const PageRun& run);

// When the run began and ended (or, while it goes, its latest record): the
// span of its timeline.
struct RunSpan {
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
    int offsetMinutes = 0; // the clock the page shows the run's times in
};
std::optional<RunSpan> runSpan(const PageRun& run);

} // namespace quarn
