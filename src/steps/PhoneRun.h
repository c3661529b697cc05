#pragma once

#include "core/RunOptions.h"
#include "core/VariantPlan.h"
#include "output/LogFile.h"
#include "output/LogNumber.h"
#include "output/StatusConsole.h"
#include "productapi/ComError.h"
#include "productapi/ComPtr.h"
#include "productapi/Events.h"
#include "steps/PackageFacts.h"
#include "steps/ProgressEventSink.h"
#include "steps/ProgressView.h"
#include "steps/RunReportState.h"
#include "steps/Stopping.h"

#include <ProductApi.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quarn {

// One flash file of the refurbish list, as read from the package.
struct FlashFileEntry {
    std::wstring name; // as the package names it; the code page may not carry it
    std::string parameters;
    VARIANT_BOOL extract = VARIANT_FALSE;
    std::int32_t fileType = 0;
    bool included = true;
};

// A file that the flashing step hands to the flasher.
struct HandedFlashFile {
    std::wstring name; // as the package names it
    std::wstring path;
};

// One phone's run: everything that a batch of variant packages on one
// connected phone holds while it runs (its connection and sharing, what the
// package under way changed on the phone, the stop state, the SPR files
// written, the event sinks, the progress shown, the log and the report). The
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
    // The batch loop (driver/BatchLoop.cpp); returns the exit code: 0, or
    // the code of a stopped run or of a list that could not be written.
    int run();

    // Read access for tests and the summary.
    const RunOptions& options() const { return options_; }
    const std::string& logNumber() const { return logNumber_; }
    const std::string& logFilePath() const { return log_.path(); }

    // --- Log and status line (output/) ---
    void writeLogLine(const std::string& text) const { log_.writeLine(text); }
    void saveStatusPosition() { console_.saveStatusPosition(); }
    void showStatus(const std::string& text) { console_.showStatus(text); }
    void showStatusClipped(const std::string& text, int maxLength) {
        console_.showStatusClipped(text, maxLength);
    }
    void showSuccess(const std::string& prefix, const std::string& status) {
        console_.showSuccess(prefix, status);
    }
    void showError(const std::string& prefix, const std::string& message) {
        console_.showError(prefix, message);
    }
    void endConsoleLine() { console_.endLine(); }
    // Shows and logs a notice on a line of its own; the variant's status
    // goes on below it.
    void showNoticeLine(const std::string& text);
    short consoleWidth() const { return console_.width(); }

    // The variant label ("NAME (i/n) : ") and the progress phase.
    const std::string& label() const { return progress_.label; }
    void setLabel(std::string label) { progress_.label = std::move(label); }
    std::int32_t progressPhase() const { return progress_.phase; }
    void setProgressPhase(std::int32_t phase) { progress_.phase = phase; }

    // --- Startup pieces (driver/, app/RunSummary.cpp) ---
    void printRunSummary();

    // --- Batch loop pieces (driver/) ---
    // Waits until the product is online; shows its error line and raises
    // ErrorCode 32 when it cannot.
    void waitForOnline();
    // Closes the run's connection after a failure: stops sharing (when on) and
    // closes, when the connection reports itself open.
    void closeConnection();
    // Writes the sorted, distinct failed packages; returns their number.
    std::int32_t writeFailedVariantsList();
    // After the last package, or a stop: the failed-variants list, the
    // summary line, the notice about the list, and the list of the packages
    // not done (driver/BatchSummary.cpp).
    void finishBatchSummary(std::size_t packageCount, std::size_t notProcessedCount = 0);

    // Writes the list of the packages that did not succeed (those failed and
    // those never reached) and names it; nothing when every package succeeded.
    void writeResumeList();

    // --- Stopping (driver/Stopping.cpp) ---
    // What the package under way has done to the phone, for a stop at once.
    PhoneChanges& phoneChanges() { return phone_; }
    // After every Product API call and between packages: shows and logs a new
    // request to stop; raises RunStopped when the run is to stop at once.
    void checkForStop();
    // The power-down pause, ended early by a stop at once.
    void pauseUnlessStopped(unsigned long milliseconds);
    // Whether the operator asked the run to stop.
    bool stopAsked() const { return stopping_.stop.has_value(); }

    // --- Package check (driver/PackageCheck.cpp) ---
    // Checks every package as a run would use it, without a phone; returns
    // 0, or the code of the first problem.
    int checkPackages();

    // --- Run report (driver/RunReporting.cpp) ---
    // The run (or, with -check, the package check) between the report's
    // run_start and run_end records; returns the exit code, or raises the
    // failure that ended the run early.
    int runOrCheck();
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
    // The record of the variant being processed, for the steps to fill in.
    VariantRecord& variantRecord() { return report_.variant; }
    // The run's UUID, in every record of the run report.
    const std::string& runId() const { return report_.run.runId; }

    // --- Variant package reader (steps/PackageReader.cpp) ---
    void loadVariantPackage(const std::string& vplPath);
    std::uint8_t readFirstImageByte();
    void readSwVersion();
    FlashFileEntry readFlashFileEntry(const ComPtr<IXmlNode>& node);
    // A path built from the loaded package, in the code page exactly; one
    // that the code page cannot carry shows its error line and raises
    // ErrorCode 38 naming it.
    std::string packagePathInCodePage(const std::wstring& path);

    // --- Flashing, settings, SPR (steps/) ---
    void runFlashingAndSettingsStep();
    // True when at least one data item failed; logs every failed item.
    bool checkDataItemStatus(const ComPtr<IDataItems>& items);
    std::string sprFileName();
    void runSprStep(const std::string& sprPath);
    // Removes the SPR file of a step that did not complete, when the step
    // wrote it (its last-write time is not the one from before the step).
    void removeUnfinishedSprFile(const std::string& sprPath,
                                 std::optional<std::uint64_t> writeTimeBefore);

    // --- SIM lock and R&D certificate (simlock/) ---
    void runSimLockStep();
    std::string simLockFilePathFromVpl();
    bool isRdCertified();
    std::int32_t certificateTarget();
    void writeRdCertificate();
    void eraseRdCertificate();
    void clearRdCertificationStatus(const ComPtr<IDataItems>& items, const std::string& sprPath);

    // What the package under way told of itself.
    const PackageFacts& packageFacts() const { return facts_; }

    // The product object of the loaded Product API (empty before startup).
    const ComPtr<IProduct>& product() const { return product_; }

    // The event sinks and their connection cookies.
    ProgressEventSink& flasherSink() { return flasherSink_; }
    ProgressEventSink& sprSink() { return sprSink_; }
    DWORD& flasherEventsCookie() { return flasherEventsCookie_; }
    DWORD& sprEventsCookie() { return sprEventsCookie_; }

  private:
    void writeSettings(const ComPtr<IFlasher>& flasher, EventConnection& flasherEvents);
    void flash(const ComPtr<IFlasher>& flasher, const ComPtr<IUnknown>& fileList,
               EventConnection& flasherEvents);
    // Returns how many files it added.
    int rebuildFlashFileList(const ComPtr<IFlashFileList>& fileList);
    void finishAfterFailure(const ComPtr<IFlasher>& flasher);
    // The entry of one refurbish candidate, left out under -smmc when it is
    // memory card content.
    FlashFileEntry refurbishFileEntry(const ComPtr<IXmlNode>& node);
    void checkPackage(const std::string& vplPath);
    void checkSimLockFile(std::uint8_t generation);
    // The files that the flashing step hands to the flasher for the loaded
    // package: with -smcu the refurbish list it builds, else the
    // configuration's whole list. Raises ComError.
    std::vector<HandedFlashFile> handedFlashFiles();
    RunReportLines reportLines() const;
    std::string runStartLine(bool reportFileReplaced) const;
    void recordPackageContent();
    void readPhoneIdentity();
    void writeReportRecord(const std::string& line, bool isRunStart = false);
    void reportRunEnd(std::uint32_t exitCode, std::optional<ReportFailure> failure);
    // Connection sharing start; its failure ends the run with code 35.
    void startSharing(const ComPtr<IConnectionSharing>& sharing);
    void reopenConnection(const ComPtr<IConnection>& connection,
                          const ComPtr<IConnectionSharing>& sharing);
    // The console notice of the failed-variants list, or the error that it
    // could not be written; nothing when no variant failed.
    void announceFailedList(std::int32_t failedCount);
    // The batch itself, between the opening and the closing of the run;
    // `reached` counts the packages begun.
    void runPackages(std::size_t& reached);
    // A failed variant's handling: recorded, or under -a the end of the run.
    using VariantFailure = std::function<void(const std::string& path, const ComError* failure)>;
    // One package's steps, at `index` of the batch; `last` decides between
    // the power cycle and the mode restore.
    void runPackage(const std::string& path, std::size_t index, bool last,
                    const VariantFailure& failVariant);
    // The stop at once: the phone put back as far as it goes, each step logged.
    void restoreSafeState();

    std::string version_;
    RunOptions options_;
    LogFile log_;
    StatusConsole console_{log_};
    std::string logNumber_;
    LogNumberClaim logClaim_; // the log held for the run
    std::string productApiPath_;
    ComPtr<IProduct> product_;
    // What the loaded package tells of itself, for the steps after the load.
    PackageFacts facts_;
    // The steps of every package, made from the options.
    std::vector<PlannedStep> plan_;
    std::vector<std::string> failedVariants_;
    // Whether the last writeFailedVariantsList wrote its file completely.
    bool failedListWritten_ = false;
    // Which packages of the batch succeeded, one flag per package; and the
    // resume list's path once it is written whole.
    std::vector<bool> succeeded_;
    std::optional<std::string> resumeListPath_;
    // A list of the run could not be written: the exit code says so.
    bool listNotWritten_ = false;
    // The run's connection and its sharing, while the run holds them.
    ComPtr<IConnection> connection_;
    ComPtr<IConnectionSharing> sharing_;
    bool sharingStarted_ = false;
    PhoneChanges phone_;
    StopState stopping_;
    // The SPR files written in this run, upper case.
    std::set<std::string> sprFilesWritten_;
    // Whether closeConnection closed the run's connection since it was opened.
    bool connectionClosed_ = false;
    ProgressView progress_{console_};
    RunReportState report_;
    ProgressEventSink flasherSink_;
    ProgressEventSink sprSink_;
    DWORD flasherEventsCookie_ = kNotConnected;
    DWORD sprEventsCookie_ = kNotConnected;
};

} // namespace quarn
