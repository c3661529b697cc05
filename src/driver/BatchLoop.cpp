#include "core/ErrorCode.h"
#include "core/VariantLabel.h"
#include "driver/PhoneRun.h"
#include "core/OnEarlyEnd.h"
#include "output/SpaceBarPrompt.h"
#include "output/ConsoleOutput.h"
#include "platform/StopSignal.h"
#include "productapi/CallCheckpoint.h"
#include "productapi/ComCall.h"
#include "productapi/ProductServices.h"
#include "steps/VariantSteps.h"

#include <windows.h>

#include <algorithm>

namespace quarn {

void PhoneRun::startSharing(const ComPtr<IConnectionSharing>& sharing) {
    phone_.connection().sharingStarted = true;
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
    phone_.connection().closed = false;
    writeLogLine("Connection reopened.");
    if (options_.shareConnection)
        startSharing(sharing);
}

ExitCode PhoneRun::run() {
    CallCheckpointScope stopCheckpoint(stop_);
    StopState& stopping = stop_.state();
    PhoneConnection& link = phone_.connection();
    const ComPtr<IProduct>& product = phone_.product();
    stopping.armed = true;
    const std::size_t count = options_.variantPackages.size();
    succeeded_.assign(count, false);
    std::size_t reached = 0;
    bool stoppedAtOnce = false;
    try {
        // Opening: any failure here ends the run.
        auto packageData = getAs<IProductData>(product, &IProduct::get_DataServices);
        auto packageLoader =
            getAs<IVariantPackageLoader>(packageData, &IProductData::get_VariantPackage);
        call(packageLoader, &IVariantPackageLoader::Configure, 0);

        link.connection = connectionOf(product);
        call(link.connection, &IConnection::Open, options_.connectionString);
        link.closed = false;
        writeLogLine("Connection opened.");
        if (station_)
            answerStationWithIdentity();

        if (options_.shareConnection) {
            link.sharing = get(link.connection, &IConnection::get_Sharing);
            startSharing(link.sharing);
            saveStatusPosition();
            if (!waitForSpaceBar("Connect tracing software to shared connection now. Press Space "
                                 "bar to continue.",
                                 [this] { stop_.checkForStop(); })) {
                const std::string noInput = "no console input: continuing without waiting";
                writeLine(noInput);
                writeLogLine(noInput);
            }
        }
        runPackages(reached);
    } catch (const RunStopped&) {
        stoppedAtOnce = true;
    }
    stopping.armed = false;

    if (stopping.stop)
        writeLogLine(runStoppedLogLine(*stopping.stop, report_.variantsEnded, count));
    auto exitCode = [&] {
        return listNotWritten_ ? kListNotWritten : stopping.stop ? kRunStopped : kSuccess;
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

    // A step may have closed the connection on the last package already, or
    // stopped sharing before a Close that failed: each is undone only while
    // it holds.
    if (link.closed)
        return exitCode();
    if (link.sharingStarted) {
        call(link.sharing, &IConnectionSharing::Stop);
        link.sharingStarted = false;
        writeLogLine("Connection sharing stopped.");
    }
    call(link.connection, &IConnection::Close);
    link.closed = true;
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
                phone_.closeConnection();
            } catch (const ComError& cleanUp) {
                // The failure that ended the run is the one to report.
                screen_.log("Closing the connection after the failure failed: " +
                            comErrorText(cleanUp));
            }
            throw;
        }
        failedVariants_.push_back(path);
        if (comFailure)
            screen_.error(comErrorText(*comFailure));
        endConsoleLine();
        endVariantReport();
    };

    // A run that ends early by a failure still leaves the list of the
    // packages failed so far (without -a), the one whose failure ended the
    // run included, and the list of what is left to do.
    const std::string* unfinished = nullptr;
    std::optional<HandedPackage> package;
    StopState& stopping = stop_.state();
    OnEarlyEnd keepLists([&] {
        if (stopping.stop && stopping.stop->atOnce)
            return; // the stop's own ending writes them
        if (station_)
            return; // a station's phone: the lists are the station's
        if (!options_.abortOnFirstFailure) {
            if (unfinished)
                failedVariants_.push_back(*unfinished);
            announceFailedList(writeFailedVariantsList());
        }
        writeResumeList();
    });

    for (size_t index = 0;; ++index) {
        unfinished = nullptr;
        // A stop asked for during the last package ends the run here; one
        // that comes between packages stops at once.
        if (stopping.stop)
            break;
        stop_.checkForStop();
        package = nextPackage(index);
        if (!package)
            break;
        if (phone_.connection().closed)
            reopenConnection(phone_.connection().connection, phone_.connection().sharing);
        const std::string& path = package->path;
        const std::size_t position = package->position;
        unfinished = &path;
        reached = index + 1;
        phone_.changes() = PhoneChanges{};
        facts_ = PackageFacts{};
        stopping.inPackage = true;
        screen_.setLabel(variantLabel(path, position, package->count));
        saveStatusPosition();
        beginVariantReport(path, position, package->count);

        try {
            runPackage(path, position - 1, package->last, failVariant);
        } catch (const RunStopped&) {
            // The package under way did not succeed: it is a failed one;
            // unless it had ended its steps and only its record was being
            // completed: it is done, as it was shown.
            if (report_.variantOpen) {
                if (!succeeded_[position - 1]) {
                    failedVariants_.push_back(path);
                    if (!report_.variant.failure)
                        report_.variant.failure = ReportFailure{
                            static_cast<std::uint32_t>(kRunStopped), kStoppedPackageText};
                    endConsoleLine();
                }
                endVariantReport();
            }
            stopping.inPackage = false;
            throw;
        }
        // What the package did is done or was undone by its steps.
        phone_.changes() = PhoneChanges{};
        stopping.inPackage = false;
    }
    keepLists.dismiss();
}

std::optional<HandedPackage> PhoneRun::nextPackage(std::size_t index) {
    if (station_) {
        std::optional<HandedPackage> handed = station_->nextPackage();
        // The station's batch may be longer than the one this process found.
        if (handed && handed->position > succeeded_.size())
            succeeded_.resize(handed->position, false);
        return handed;
    }
    const auto& packages = options_.variantPackages;
    if (index >= packages.size())
        return std::nullopt;
    return HandedPackage{packages[index], index + 1, packages.size(), index + 1 == packages.size()};
}

// One package's steps, as the plan orders them; `last` decides between the
// power cycle and the mode restore. A failure that fails the variant goes to
// `failVariant` (which may end the run); any other ends the run.
void PhoneRun::runPackage(const std::string& path, std::size_t index, bool last,
                          const VariantFailure& failVariant) {
    VariantContext context{options_, phone_, screen_, report_.variant, facts_, stop_, path, last};
    for (const PlannedStep& step : plan_) {
        try {
            reportStep(step.name, [&] { steps_.run(step.kind, context); });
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
    showSuccess(screen_.label(), "done.");
    endConsoleLine();
    // Done once shown: a stop while its record is completed does not undo it.
    succeeded_[index] = true;
    endVariantReport();
}

} // namespace quarn
