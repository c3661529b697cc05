#include "core/ErrorCode.h"
#include "core/VariantLabel.h"
#include "steps/PhoneRun.h"
#include "core/OnEarlyEnd.h"
#include "output/SpaceBarPrompt.h"
#include "output/ConsoleOutput.h"
#include "platform/StopSignal.h"
#include "productapi/ComCall.h"
#include "productapi/ProductServices.h"
#include "steps/VariantSteps.h"

#include <windows.h>

#include <algorithm>

namespace quarn {

void PhoneRun::waitForOnline() {
    try {
        get(productModeOf(product_), &IProductMode::WaitForOnline, options_.onlineTimeoutMs);
    } catch (const ComError&) {
        const std::string shown =
            "Error in method WaitForOnline. Please refer to Product API log file for details.";
        showError(progress_.label, shown);
        throw ErrorCode(kNotOnline).shownAs(shown);
    }
}

void PhoneRun::closeConnection() {
    auto connection = connectionOf(product_);
    if (get(connection, &IConnection::IsOpen) == VARIANT_FALSE)
        return;
    if (options_.shareConnection) {
        sharingStarted_ = false;
        call(get(connection, &IConnection::get_Sharing), &IConnectionSharing::Stop);
    }
    call(connection, &IConnection::Close);
    connectionClosed_ = true;
}

void PhoneRun::startSharing(const ComPtr<IConnectionSharing>& sharing) {
    sharingStarted_ = true;
    try {
        call(sharing, &IConnectionSharing::Start, options_.sharingPort, options_.sharingMode,
             options_.sharingMaxClients);
    } catch (const ComError&) {
        writeLogLine("Error in start connection sharing. Please close all other applications "
                     "that use connection sharing and try again.");
        throw ErrorCode(kSharingFailed);
    }
    writeLogLine("Connection sharing started.");
}

// A step closed the connection and the run goes on: the same connection
// again, shared again on the same port; the tracing software was connected
// once already, so there is no second prompt.
void PhoneRun::reopenConnection(const ComPtr<IConnection>& connection,
                                const ComPtr<IConnectionSharing>& sharing) {
    call(connection, &IConnection::Open, options_.connectionString);
    connectionClosed_ = false;
    writeLogLine("Connection reopened.");
    if (options_.shareConnection)
        startSharing(sharing);
}

int PhoneRun::run() {
    StopCheckpoint stopCheckpoint(*this);
    stopping_.armed = true;
    const std::size_t count = options_.variantPackages.size();
    succeeded_.assign(count, false);
    std::size_t reached = 0;
    bool stoppedAtOnce = false;
    try {
        // Opening: any failure here ends the run.
        auto packageData = getAs<IProductData>(product_, &IProduct::get_DataServices);
        auto packageLoader =
            getAs<IVariantPackageLoader>(packageData, &IProductData::get_VariantPackage);
        call(packageLoader, &IVariantPackageLoader::Configure, 0);

        connection_ = connectionOf(product_);
        call(connection_, &IConnection::Open, options_.connectionString);
        connectionClosed_ = false;
        writeLogLine("Connection opened.");

        if (options_.shareConnection) {
            sharing_ = get(connection_, &IConnection::get_Sharing);
            startSharing(sharing_);
            saveStatusPosition();
            if (!waitForSpaceBar("Connect tracing software to shared connection now. Press Space "
                                 "bar to continue.",
                                 [this] { checkForStop(); })) {
                const std::string noInput = "no console input: continuing without waiting";
                writeLine(noInput);
                writeLogLine(noInput);
            }
        }
        runPackages(reached);
    } catch (const RunStopped&) {
        stoppedAtOnce = true;
    }
    stopping_.armed = false;

    if (stopping_.stop)
        writeLogLine(runStoppedLogLine(*stopping_.stop, report_.variantsEnded, count));
    auto exitCode = [&] {
        return listNotWritten_ ? kListNotWritten : stopping_.stop ? kRunStopped : 0;
    };
    const std::size_t notProcessed = count - std::min(count, reached);
    if (stoppedAtOnce) {
        // The system ends the process within seconds after the console is
        // closed: what the run did is recorded first, then the phone is put
        // back as far as time allows.
        if (stopRequest().ending) {
            finishBatchSummary(count, notProcessed);
            reportRunEnd(static_cast<std::uint32_t>(exitCode()), std::nullopt);
            restoreSafeState();
        } else {
            restoreSafeState();
            finishBatchSummary(count, notProcessed);
        }
        return exitCode();
    }

    // Closing: the lists, the summary, sharing stop and close.
    finishBatchSummary(count, notProcessed);

    // A step may have closed the connection on the last package already.
    if (connectionClosed_)
        return exitCode();
    if (options_.shareConnection) {
        call(sharing_, &IConnectionSharing::Stop);
        sharingStarted_ = false;
        writeLogLine("Connection sharing stopped.");
    }
    call(connection_, &IConnection::Close);
    connectionClosed_ = true;
    writeLogLine("Connection closed.");
    return exitCode();
}

void PhoneRun::runPackages(std::size_t& reached) {
    // A failed variant: under -a the run ends with the same failure, after
    // the connection is closed; otherwise the package is recorded and the
    // loop goes on. A step that raised an ErrorCode has shown its own line.
    VariantFailure failVariant = [&](const std::string& path, const ComError* comFailure) {
        if (options_.abortOnFirstFailure) {
            // The report reads what it needs while the connection is open.
            completeVariantReport();
            try {
                closeConnection();
            } catch (const ComError&) {
                // The failure that ended the run is the one to report.
            }
            throw;
        }
        failedVariants_.push_back(path);
        if (comFailure)
            showError(progress_.label, comErrorText(*comFailure));
        endConsoleLine();
        endVariantReport();
    };

    // A run that ends early by a failure still leaves the list of the
    // packages failed so far (without -a), the one whose failure ended the
    // run included, and the list of what is left to do.
    const std::string* unfinished = nullptr;
    OnEarlyEnd keepLists([&] {
        if (stopping_.stop && stopping_.stop->atOnce)
            return; // the stop's own ending writes them
        if (!options_.abortOnFirstFailure) {
            if (unfinished)
                failedVariants_.push_back(*unfinished);
            announceFailedList(writeFailedVariantsList());
        }
        writeResumeList();
    });

    const auto& packages = options_.variantPackages;
    const size_t count = packages.size();
    for (size_t index = 0; index < count; ++index) {
        unfinished = nullptr;
        // A stop asked for during the last package ends the run here; one
        // that comes between packages stops at once.
        if (stopping_.stop)
            break;
        checkForStop();
        if (connectionClosed_)
            reopenConnection(connection_, sharing_);
        const std::string& path = packages[index];
        unfinished = &path;
        reached = index + 1;
        phone_ = PhoneChanges{};
        facts_ = PackageFacts{};
        stopping_.inPackage = true;
        progress_.label = variantLabel(path, index + 1, count);
        saveStatusPosition();
        beginVariantReport(path, index + 1, count);

        try {
            runPackage(path, index, index + 1 == count, failVariant);
        } catch (const RunStopped&) {
            // The package under way did not succeed: it is a failed one;
            // unless it had ended its steps and only its record was being
            // completed: it is done, as it was shown.
            if (report_.variantOpen) {
                if (!succeeded_[index]) {
                    failedVariants_.push_back(path);
                    if (!report_.variant.failure)
                        report_.variant.failure = ReportFailure{
                            static_cast<std::uint32_t>(kRunStopped), kStoppedPackageText};
                    endConsoleLine();
                }
                endVariantReport();
            }
            stopping_.inPackage = false;
            throw;
        }
        // What the package did is done or was undone by its steps.
        phone_ = PhoneChanges{};
        stopping_.inPackage = false;
    }
    keepLists.dismiss();
}

// One package's steps, as the plan orders them; `last` decides between the
// power cycle and the mode restore. A failure that fails the variant goes to
// `failVariant` (which may end the run); any other ends the run.
void PhoneRun::runPackage(const std::string& path, std::size_t index, bool last,
                          const VariantFailure& failVariant) {
    VariantContext context{options_, *this, facts_, report_.variant, path, last};
    for (const PlannedStep& step : plan_) {
        try {
            reportStep(step.name, [&] { runStep(step.kind, context); });
        } catch (const ComError& e) {
            if (step.onFailure == StepFailurePolicy::endsRun)
                throw;
            failVariant(path, &e);
            return;
        } catch (const ErrorCode&) {
            // A step that raised an ErrorCode has shown its own line.
            if (step.onFailure != StepFailurePolicy::failsVariant)
                throw;
            failVariant(path, nullptr);
            return;
        }
    }
    showSuccess(progress_.label, "done.");
    endConsoleLine();
    // Done once shown: a stop while its record is completed does not undo it.
    succeeded_[index] = true;
    endVariantReport();
}

} // namespace quarn
