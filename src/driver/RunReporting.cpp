// The run report (-pr): run_start when the run begins, one variant record
// when each package ends, run_end when the run ends, early or not; in the
// CSV form one row per package. The run's page (-ph) is made of the same
// records. A record or a page that cannot be written never stops the run.

#include "core/ErrorCode.h"
#include "core/FailedList.h"
#include "driver/FailureReport.h"
#include "driver/PhoneRun.h"
#include "output/ConsoleOutput.h"
#include "output/RunReportFile.h"
#include "platform/FileDigest.h"
#include "platform/RunIdentity.h"
#include "productapi/ComCall.h"
#include "productapi/ProductServices.h"
#include "steps/PackageReader.h"

namespace quarn {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The packing list's name of the package's configuration document.
constexpr const wchar_t* kConfigurationFileXPath = L"/VariantPackingList/ConfigurationFile";

// What a spreadsheet on Windows needs to open a CSV file as UTF-8.
constexpr const char* kUtf8ByteOrderMark = "\xEF\xBB\xBF";

} // namespace

RunReportLines PhoneRun::reportLines() const {
    return {ansiToUtf8, report_.run};
}

std::string PhoneRun::runStartLine(bool reportFileReplaced) const {
    return reportLines().runStart({reportTimeNow(), reportFileReplaced, version_, log_.path(),
                                   productApiPath_, report_.release, options_});
}

int PhoneRun::runOrCheck() {
    report_.runStart = Clock::now();
    report_.run = {newRunId(), computerNameUtf8(), userNameUtf8(), options_.checkPackagesOnly};
    // A station's phone: the station's run, and its report file.
    if (station_) {
        report_.run.runId = station_->runId();
        report_.csv = isCsvReportPath(options_.runReportPath);
    } else if (const std::string& path = options_.runReportPath; !path.empty()) {
        report_.csv = isCsvReportPath(path);
        report_.file.emplace(path, report_.csv ? "\r\n" : "\n");
    }
    // A station's page is the station's.
    if (!station_ && !options_.runPagePath.empty())
        report_.page.emplace(options_.runPagePath, version_);
    // The CSV form has rows of packages only.
    const std::string runStart = runStartLine(false);
    if (!report_.csv)
        writeReportRecord(runStart, true);
    writePageRecord(runStart);
    try {
        const int exitCode = options_.checkPackagesOnly ? checkPackages() : run();
        reportRunEnd(static_cast<std::uint32_t>(exitCode), std::nullopt);
        return exitCode;
    } catch (...) {
        ReportFailure failure = failureReport(std::current_exception(), FailureScope::run);
        const std::uint32_t code = failure.code;
        reportRunEnd(code, std::move(failure));
        throw;
    }
}

void PhoneRun::reportRunEnd(std::uint32_t exitCode, std::optional<ReportFailure> failure) {
    if (report_.runEndWritten)
        return;
    report_.runEndWritten = true;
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
    record.stop = stop_.state().stop;
    record.resumeListPath = resumeListPath_;
    const std::string line = reportLines().runEnd(record);
    if (!report_.csv)
        writeReportRecord(line);
    writePageRecord(line);
}

void PhoneRun::beginVariantReport(const std::string& package, std::size_t position,
                                  std::size_t count) {
    report_.variant = VariantRecord{};
    report_.variant.package = package;
    report_.variant.position = position;
    report_.variant.count = count;
    report_.variantStart = Clock::now();
    report_.variantOpen = true;
    report_.variantCompleted = false;
    report_.packageLoaded = false;
}

void PhoneRun::reportStep(const char* name, const std::function<void()>& step) {
    ReportStep record{name, reportTimeNow()};
    const auto start = Clock::now();
    auto finish = [&](std::optional<ReportFailure> failure) {
        record.durationMs = millisecondsSince(start);
        record.succeeded = !failure;
        // From here on the Product API answers for this variant's package.
        if (record.succeeded && record.name == "load_package")
            report_.packageLoaded = true;
        report_.variant.steps.push_back(record);
        if (failure && !report_.variant.failure)
            report_.variant.failure = std::move(failure);
    };
    try {
        step();
    } catch (...) {
        finish(failureReport(std::current_exception(), FailureScope::step));
        throw;
    }
    finish(std::nullopt);
}

void PhoneRun::endVariantReport() {
    if (!report_.variantOpen)
        return;
    VariantRecord& record = report_.variant;
    record.durationMs = millisecondsSince(report_.variantStart);
    completeVariantReport();
    report_.variantOpen = false;
    record.time = reportTimeNow();
    record.succeeded = !record.failure;
    ++report_.variantsEnded;
    if (!record.succeeded)
        report_.failedPackages.insert(record.package);
    // The JSON record for the report file and the page, the row for a CSV report.
    const bool csvRow = report_.csv && !options_.runReportPath.empty();
    const bool jsonRecord =
        (!report_.csv && !options_.runReportPath.empty()) || !options_.runPagePath.empty();
    const std::string line = jsonRecord ? reportLines().variant(record) : std::string();
    const std::string row = csvRow ? reportLines().csvRow(record) : std::string();
    if (station_) {
        station_->variantEnded(record, line, row);
        return;
    }
    writeReportRecord(csvRow ? row : line);
    writePageRecord(line);
}

void PhoneRun::completeVariantReport() {
    if (!report_.variantOpen || report_.variantCompleted || !options_.reportAsked())
        return;
    report_.variantCompleted = true;
    VariantRecord& record = report_.variant;
    record.vplSha256 = fileSha256(record.package);
    if (report_.packageLoaded)
        recordPackageContent();
    if (!options_.checkPackagesOnly)
        readPhoneIdentity();
}

// The configuration document and the flash files of the loaded package. What
// the Product API cannot tell is left out of the record.
void PhoneRun::recordPackageContent() {
    VariantRecord& record = report_.variant;
    try {
        auto contents = loadedPackageContents(phone_.product());
        const std::wstring folder = getWide(contents, &IPackageContents::get_Folder);
        auto packingList = get(get(contents, &IPackageContents::get_Documents),
                               &IPackageDocuments::get_PackingList);
        record.configurationSha256 =
            fileSha256(folder + getWide(packingList, &IXmlNode::GetText, kConfigurationFileXPath));
    } catch (const ComError&) {
    }

    // The files go to the flasher only when the flashing step flashes; the
    // check names those a run would hand over.
    const bool flashed =
        options_.checkPackagesOnly ? !options_.skipFlashing : record.flashAttempts > 0;
    if (!flashed)
        return;
    try {
        const std::vector<HandedFlashFile> files = handedFlashFiles();
        record.flashFileCount = files.size();
        std::uint64_t total = 0;
        for (const HandedFlashFile& file : files) {
            const auto size = fileSize(file.path);
            if (!size)
                return;
            total += *size;
        }
        record.flashBytes = total;
    } catch (const ComError&) {
    }
}

// The product type and id, with the calls the SPR step makes, when no step
// has read them. A failure is recorded, and the variant's result stays.
void PhoneRun::readPhoneIdentity() {
    VariantRecord& record = report_.variant;
    if (record.productType && record.productId)
        return;
    if (phone_.connection().closed) {
        record.identityError = "Not read: the connection to the phone was closed.";
        return;
    }
    try {
        ProductLabelTexts label = productLabelOf(phone_.product());
        record.productId = label.productId.value_or(std::string());
        record.productType = label.productType.value_or(std::string());
    } catch (const ComError& failure) {
        record.identityError = comErrorText(failure);
    }
}

void PhoneRun::writePageRecord(const std::string& line) {
    if (!report_.page || report_.page->record(line) || report_.pageFailureShown)
        return;
    // Once, on a line of its own, and logged: the run goes on without its page.
    report_.pageFailureShown = true;
    writeText("\n");
    saveStatusPosition();
    showError("", "Error: the run page (" + options_.runPagePath + ") could not be written.");
    endConsoleLine();
}

void PhoneRun::writeReportRecord(const std::string& line, bool isRunStart) {
    if (!report_.file)
        return;
    ReportFileState found;
    const bool written = report_.file->append(
        [&](const ReportFileState& state) {
            if (report_.csv)
                return (state.isNew ? kUtf8ByteOrderMark + RunReportLines::csvHeader() + "\r\n"
                                    : std::string()) +
                       line + "\r\n";
            // A run's records follow its run_start, in the new file too.
            return (state.replaced && !isRunStart ? runStartLine(true) + "\n" : std::string()) +
                   line + "\n";
        },
        &found);
    const std::string& path = options_.runReportPath;
    if (found.replaced) {
        writeText("\n");
        saveStatusPosition();
        showStatus("Warning: the run report (" + path +
                   ") was replaced during the run; the run goes on in the new file.");
        endConsoleLine();
    }
    if (written || report_.writeFailureShown)
        return;
    // Once, on a line of its own: the run goes on without the report.
    report_.writeFailureShown = true;
    writeText("\n");
    saveStatusPosition();
    showError("", "Error: the run report (" + path + ") could not be written.");
    endConsoleLine();
}

} // namespace quarn
