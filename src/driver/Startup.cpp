#include "steps/PhoneRun.h"

#include "core/LogNaming.h"
#include "output/LogNumber.h"
#include "productapi/ComCall.h"

namespace quarn {

PhoneRun::PhoneRun(std::string version)
    : version_(std::move(version)), flasherSink_(progress_, 1, DIID_IFlasherEvents),
      sprSink_(progress_, 2, DIID_ISprGeneratorEvents) {}

PhoneRun::~PhoneRun() = default;

void PhoneRun::begin(const std::string& commandLine, RunOptions options, ComPtr<IProduct> product,
                     std::string productApiPath) {
    options_ = std::move(options);
    plan_ = variantPlan(options_);
    product_ = std::move(product);
    productApiPath_ = std::move(productApiPath);
    failedVariants_.clear();
    console_.setHandle(GetStdHandle(STD_OUTPUT_HANDLE));

    logClaim_ = claimLogNumber(options_.logFolder(), options_.currentDirectory);
    logNumber_ = logClaim_.number;
    log_.setPath(quarn::logFilePath(options_.logFolder(), logNumber_));
    log_.onFirstFailure([this](const std::string& path) {
        console_.showUnloggedError("\nERROR: A line could not be written to the log file " + path +
                                   ": the log is incomplete.");
    });
    progress_.phase = 0;

    printRunSummary();
    writeLogLine("Trevik Product Verification File Generator for ZT2.0 - version " + version_);
    writeLogLine(commandLine);
    for (const std::string& warning : options_.commandLineWarnings)
        writeLogLine(warning);
}

void PhoneRun::releaseProductApi() {
    // The connection and its sharing are kept until now for the stop's
    // clean-up.
    sharing_.reset();
    connection_.reset();
    product_.reset();
}

} // namespace quarn
