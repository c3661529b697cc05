/*
 * Sets up a run before its first package: options, phone, log and console, then the summary and
 * the opening log lines. The order matters, since the summary uses the product, the API path and
 * the log path stored before it. A run under a station takes its log number from the station and
 * reports its status there.
 */
#include "driver/PhoneRun.h"

#include "core/LogNaming.h"
#include "output/LogNumber.h"
#include "productapi/ComCall.h"

namespace quarn {

PhoneRun::PhoneRun(std::string version) : version_(std::move(version)) {}

PhoneRun::~PhoneRun() = default;

void PhoneRun::begin(const std::string& commandLine, RunOptions options, ComPtr<IProduct> product,
                     std::string productApiPath) {
    options_ = std::move(options);
    // Uses the member, as the parameter has just been moved from; the same holds for the lines
    // below.
    plan_ = variantPlan(options_);
    phone_.begin(std::move(product), options_.onlineTimeoutMs, options_.shareConnection);
    productApiPath_ = std::move(productApiPath);
    failedVariants_.clear();
    console_.setHandle(GetStdHandle(STD_OUTPUT_HANDLE));

    // A station's phone logs under the number that the station claimed and
    // holds for it; it writes no lists.
    if (station_)
        logClaim_.number = station_->logNumber();
    else
        logClaim_ = claimLogNumber(options_.logFolder(), options_.currentDirectory);
    logNumber_ = logClaim_.number;
    // Has to come before the summary, which reads this path back and makes it canonical.
    log_.setPath(quarn::logFilePath(options_.logFolder(), logNumber_));
    log_.onFirstFailure([this](const std::string& path) {
        console_.showUnloggedError("A line could not be written to the log file " + path +
                                   ": the log is incomplete.");
    });
    screen_.setPhase(0);

    printRunSummary();
    writeLogLine("Trevik Product Verification File Generator for ZT2.0 - version " + version_);
    writeLogLine(commandLine);
    for (const std::string& warning : options_.commandLineWarnings)
        writeLogLine(warning);
    if (station_) {
        // Passes console text on to the station, with any colour other than success or error sent
        // as normal.
        console_.setMirror([this](const std::string& text, WORD colour) {
            station_->status(text, colour == kSuccessColour ? StatusColour::success
                                   : colour == kErrorColour ? StatusColour::error
                                                            : StatusColour::normal);
        });
        // Sent after the summary, so the station gets the canonical log path.
        station_->started(log_.path());
    }
}

void PhoneRun::releaseProductApi() {
    phone_.release();
}

} // namespace quarn
