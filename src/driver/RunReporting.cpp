// The run report (-pr): run_start when the run begins, one variant record
// when each package ends, run_end when the run ends, early or not. A record
// that cannot be written never stops the run.

#include "app/ErrorReport.h"
#include "core/ErrorCode.h"
#include "core/FailedList.h"
#include "driver/GeneratorApp.h"
#include "output/ConsoleOutput.h"
#include "output/RunReportFile.h"

namespace quarn {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

const RunReportLines& reportLines() {
    static const RunReportLines lines(ansiToUtf8);
    return lines;
}

// The entry point's message as a plain text: without the line breaks around
// it and without the "ERROR: " in front.
std::string operatorText(std::string message) {
    const std::size_t start = message.find_first_not_of('\n');
    message.erase(0, start == std::string::npos ? message.size() : start);
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    constexpr std::string_view prefix = "ERROR: ";
    if (message.starts_with(prefix))
        message.erase(0, prefix.size());
    return message;
}

} // namespace

int GeneratorApp::runOrCheck() {
    report_.runStart = Clock::now();
    writeReportRecord(
        reportLines().runStart({reportTimeNow(), options_.checkPackagesOnly, version_, log_.path(),
                                productApiPath_, report_.release, options_}));
    try {
        int exitCode = 0;
        if (options_.checkPackagesOnly)
            exitCode = checkPackages();
        else
            run();
        reportRunEnd(static_cast<std::uint32_t>(exitCode), std::nullopt);
        return exitCode;
    } catch (const ErrorCode& failure) {
        // A code without a message of its own: the step's error line tells it.
        std::string text = operatorText(failure.message());
        if (text.empty())
            text = report_.lastErrorText;
        const auto code = static_cast<std::uint32_t>(failure.value());
        reportRunEnd(code, ReportFailure{code, text});
        throw;
    } catch (const ComError& failure) {
        const auto code = static_cast<std::uint32_t>(failure.code());
        reportRunEnd(code, ReportFailure{code, operatorText(comFailureReport(failure))});
        throw;
    } catch (const std::exception& failure) {
        const auto code = static_cast<std::uint32_t>(E_UNEXPECTED);
        reportRunEnd(code, ReportFailure{code, failure.what()});
        throw;
    }
}

void GeneratorApp::reportRunEnd(std::uint32_t exitCode, std::optional<ReportFailure> failure) {
    // The package the run ended in ends with it.
    if (report_.variantOpen) {
        if (!report_.variant.failure)
            report_.variant.failure = failure;
        endVariantReport();
    }
    RunEndRecord record;
    record.time = reportTimeNow();
    record.variantCount = options_.variantPackages.size();
    record.failed = report_.failedPackages.size();
    record.notProcessed =
        record.variantCount - std::min(record.variantCount, report_.variantsEnded);
    record.succeeded =
        record.variantCount - std::min(record.variantCount, record.failed + record.notProcessed);
    if (failedListWritten_)
        record.failedListPath = options_.currentDirectory + failedVariantsFileName(logNumber_);
    record.exitCode = exitCode;
    record.durationMs = millisecondsSince(report_.runStart);
    record.failure = std::move(failure);
    writeReportRecord(reportLines().runEnd(record));
}

void GeneratorApp::beginVariantReport(const std::string& package, std::size_t position,
                                      std::size_t count) {
    report_.variant = VariantRecord{};
    report_.variant.package = package;
    report_.variant.position = position;
    report_.variant.count = count;
    report_.variantOpen = true;
    report_.lastErrorText.clear();
}

void GeneratorApp::reportStep(const char* name, const std::function<void()>& step) {
    ReportStep record{name, reportTimeNow()};
    const auto start = Clock::now();
    auto finish = [&](std::optional<ReportFailure> failure) {
        record.durationMs = millisecondsSince(start);
        record.succeeded = !failure;
        report_.variant.steps.push_back(record);
        if (failure && !report_.variant.failure)
            report_.variant.failure = std::move(failure);
    };
    try {
        step();
    } catch (const ComError& failure) {
        finish(ReportFailure{static_cast<std::uint32_t>(failure.code()), comErrorText(failure)});
        throw;
    } catch (const ErrorCode& failure) {
        // The step has shown its own error line before it raised the code.
        finish(ReportFailure{static_cast<std::uint32_t>(failure.value()), report_.lastErrorText});
        throw;
    } catch (const std::exception& failure) {
        finish(ReportFailure{static_cast<std::uint32_t>(E_UNEXPECTED), failure.what()});
        throw;
    }
    finish(std::nullopt);
}

void GeneratorApp::endVariantReport() {
    if (!report_.variantOpen)
        return;
    report_.variantOpen = false;
    VariantRecord& record = report_.variant;
    record.time = reportTimeNow();
    record.succeeded = !record.failure;
    ++report_.variantsEnded;
    if (!record.succeeded)
        report_.failedPackages.insert(record.package);
    writeReportRecord(reportLines().variant(record));
}

void GeneratorApp::writeReportRecord(const std::string& line) {
    const std::string& path = options_.runReportPath;
    if (path.empty() || appendReportLine(path, line) || report_.writeFailureShown)
        return;
    // Once, on a line of its own: the run goes on without the report.
    report_.writeFailureShown = true;
    writeText("\n");
    console_.saveStatusPosition();
    console_.showError("", "Error: the run report (" + path + ") could not be written.");
    console_.endLine();
}

} // namespace quarn
