#pragma once

#include "core/ErrorCode.h"
#include "core/RunOptions.h"
#include "core/VariantPlan.h"
#include "output/LogFile.h"
#include "output/LogNumber.h"
#include "output/StatusConsole.h"
#include "productapi/ComError.h"
#include "productapi/ComPtr.h"
#include "steps/PackageFacts.h"
#include "steps/PackageReader.h"
#include "steps/Phone.h"
#include "steps/RunReportState.h"
#include "steps/StationLink.h"
#include "steps/StopPoint.h"
#include "steps/VariantScreen.h"
#include "steps/VariantSteps.h"

#include <ProductApi.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

// One phone's run: everything that a batch of variant packages on one
// connected phone holds while it runs (the phone with its connection and what
// the package under way changed on it, the stop state, the steps with what
// they keep between packages, the progress shown, the log and the report). The
// Product API itself is loaded by the caller, which hands over its product
// object; two of these could run side by side on two products.
class PhoneRun {
  public:
    explicit PhoneRun(std::string version);
    ~PhoneRun();
    PhoneRun(const PhoneRun&) = delete;
    PhoneRun& operator=(const PhoneRun&) = delete;

    // The start of the run on the loaded Product API's product
    // (driver/Startup.cpp): the log claimed and named, the summary printed.
    void begin(const std::string& commandLine, RunOptions options, ComPtr<IProduct> product,
               std::string productApiPath);
    // Releases every object of the Product API that the run holds, before
    // the Product API is unloaded.
    void releaseProductApi();
    // The run (or, with -check, the package check) between the report's
    // run_start and run_end records; returns the exit code, or raises the
    // failure that ended the run early.
    int runOrCheck();

    // A phone of a station: the run takes its packages from `link` and
    // reports to it (set before begin).
    void setStationLink(StationLink* link) {
        station_ = link;
        if (!link)
            return;
        stop_.setSignOfLife([link] { link->alive(); });
        stop_.watchCalls(
            [this, link](const ApiCall& call) { link->callStarting(call, phone_.made()); },
            [this, link] { link->callReturned(phone_.made()); });
        screen_.setWarningSink([link](const std::string& text) { link->warning(text); });
    }

    // Read access for tests and the summary.
    const RunOptions& options() const { return options_; }
    const std::string& logNumber() const { return logNumber_; }
    const std::string& logFilePath() const { return log_.path(); }
    void writeLogLine(const std::string& text) const { log_.writeLine(text); }

    // The variant label ("NAME (i/n) : ") and the progress phase, and the
    // event sinks that draw the progress, for tests.
    void setLabel(std::string label) { screen_.setLabel(std::move(label)); }
    void setProgressPhase(std::int32_t phase) { screen_.setPhase(phase); }
    ProgressEventSink& flasherSink() { return steps_.flasherSink(); }
    ProgressEventSink& sprSink() { return steps_.sprSink(); }

  private:
    // --- Log and status line ---
    void saveStatusPosition() { screen_.saveStatusPosition(); }
    void showStatus(const std::string& text) { screen_.showStatus(text); }
    void showSuccess(const std::string& prefix, const std::string& status) {
        screen_.showSuccess(prefix, status);
    }
    void showError(const std::string& prefix, const std::string& message) {
        screen_.showError(prefix, message);
    }
    void endConsoleLine() { screen_.endLine(); }

    // --- Startup (driver/RunSummary.cpp) ---
    void printRunSummary();

    // --- The batch loop (driver/BatchLoop.cpp) ---
    // Returns the exit code: kSuccess, or the code of a stopped run or of a
    // list that could not be written.
    ExitCode run();
    // Connection sharing start; its failure ends the run with code 35.
    void startSharing(const ComPtr<IConnectionSharing>& sharing);
    void reopenConnection(const ComPtr<IConnection>& connection,
                          const ComPtr<IConnectionSharing>& sharing);
    // A station's phone tells the station its identity once connected, and
    // ends its run when the station takes it out (driver/StationIdentity.cpp).
    void answerStationWithIdentity();
    // The batch itself, between the opening and the closing of the run;
    // `reached` counts the packages begun.
    void runPackages(std::size_t& reached);
    // A failed variant's handling: recorded, or under -a the end of the run.
    using VariantFailure = std::function<void(const std::string& path, const ComError* failure)>;
    // One package's steps, at `index` of the batch; `last` decides between
    // the power cycle and the mode restore.
    void runPackage(const std::string& path, std::size_t index, bool last,
                    const VariantFailure& failVariant);
    // The package at `index` of the batch: from the list, or from the station.
    std::optional<HandedPackage> nextPackage(std::size_t index);
    // The stop at once: the phone put back as far as it goes, each step logged
    // (driver/Stopping.cpp).
    void restoreSafeState();

    // --- Lists and summary (driver/BatchSummary.cpp, driver/FailedVariants.cpp) ---
    // Writes the sorted, distinct failed packages; returns their number.
    std::int32_t writeFailedVariantsList();
    // After the last package, or a stop: the failed-variants list, the
    // summary line, the notice about the list, and the list of the packages
    // not done.
    void finishBatchSummary(std::size_t packageCount, std::size_t notProcessedCount = 0);
    // Writes the list of the packages that did not succeed (those failed and
    // those never reached) and names it; nothing when every package succeeded.
    void writeResumeList();
    // The console notice of the failed-variants list, or the error that it
    // could not be written; nothing when no variant failed.
    void announceFailedList(std::int32_t failedCount);

    // --- Package check (driver/PackageCheck.cpp) ---
    // Checks every package as a run would use it, without a phone; returns
    // 0, or the code of the first problem.
    int checkPackages();
    void checkPackage(const std::string& vplPath);
    void checkSimLockFile(std::uint8_t generation);
    // The files that the flashing step hands to the flasher for the loaded
    // package: with -smcu the refurbish list it builds, else the
    // configuration's whole list. Raises ComError.
    std::vector<HandedFlashFile> handedFlashFiles();

    // --- Run report (driver/RunReporting.cpp) ---
    void beginVariantReport(const std::string& package, std::size_t position, std::size_t count);
    // Runs one step of the variant and records its start, duration and
    // result; a failure is recorded with its code and text, then raised again.
    void reportStep(const char* name, const std::function<void()>& step);
    // Writes the variant's record: done unless a step failed.
    void endVariantReport();
    // Completes the variant's record while its package is loaded and the
    // connection is as the variant left it (only with -pr): the package's
    // digests and flash files, and the phone's identity when no step read it.
    void completeVariantReport();
    RunReportLines reportLines() const;
    std::string runStartLine(bool reportFileReplaced) const;
    void recordPackageContent();
    void readPhoneIdentity();
    void writeReportRecord(const std::string& line, bool isRunStart = false);
    // The record into the run's page (-ph), which is written anew.
    void writePageRecord(const std::string& line);
    void reportRunEnd(std::uint32_t exitCode, std::optional<ReportFailure> failure);

    std::string version_;
    RunOptions options_;
    LogFile log_;
    StatusConsole console_{log_};
    // The variant's lines and progress, on the run's console and log.
    VariantScreen screen_{log_, console_};
    std::string logNumber_;
    LogNumberClaim logClaim_; // the log held for the run
    std::string productApiPath_;
    // The phone: its product object, connection and what the package under
    // way changed on it.
    Phone phone_;
    // The run's stop state, and its checkpoint after every Product API call.
    StopPoint stop_{screen_};
    // What the loaded package tells of itself, for the steps after the load.
    PackageFacts facts_;
    // The steps of every package, made from the options.
    std::vector<PlannedStep> plan_;
    VariantSteps steps_{screen_.progress()};
    std::vector<std::string> failedVariants_;
    // Whether the last writeFailedVariantsList wrote its file completely.
    bool failedListWritten_ = false;
    // Which packages of the batch succeeded, one flag per package; and the
    // resume list's path once it is written whole.
    std::vector<bool> succeeded_;
    std::optional<std::string> resumeListPath_;
    // A list of the run could not be written: the exit code says so.
    bool listNotWritten_ = false;
    RunReportState report_;
    StationLink* station_ = nullptr; // set when a station drives this phone
};

} // namespace quarn
