// The SIM lock step: QM7 phones get the package's SIM lock file through the
// Product API, with an R&D certificate installed around the write when they
// need one; KALO and KALO+ phones get the generated SIM lock data file as raw
// phone messages in Local mode.

#include "simlock/SimLockStep.h"

#include "core/ErrorCode.h"
#include "core/OnEarlyEnd.h"
#include "core/PathText.h"
#include "core/RunOptions.h"
#include "core/SimLockFailureLine.h"
#include "core/RunReport.h"
#include "core/SimLockPath.h"
#include "platform/Paths.h"
#include "productapi/ApiValues.h"
#include "productapi/ByteArray.h"
#include "productapi/ComCall.h"
#include "productapi/ProductServices.h"
#include "simlock/RdCertificate.h"
#include "simlock/SimLockDataFile.h"
#include "steps/PackageFacts.h"
#include "steps/PackageReader.h"
#include "steps/Phone.h"
#include "steps/VariantScreen.h"
#include "steps/VariantSteps.h"

#include <array>

namespace quarn {

namespace {

constexpr LONG kLocalMode = 5;
constexpr LONG kUnknownMode = -1;
constexpr LONG kImeiInfo = 65;
// The QM7 lines are clipped at a fixed width, the KALO lines at the console's.
constexpr int kQm7LineWidth = 78;

// The parameters of the QM7 SIM lock write: 112 signed bytes, of which the
// first eight are fixed and the rest are zero.
Variant simLockParameters() {
    std::array<std::int8_t, 112> parameters{};
    constexpr std::int8_t head[] = {1, 0, 0, 0, 2, 0, 0, 0};
    std::copy(std::begin(head), std::end(head), parameters.begin());
    return makeSignedByteArray(parameters);
}

ComPtr<IStateServices> stateOf(const ComPtr<IProduct>& product) {
    return get(product, &IProduct::get_StateServices);
}

// The SIM lock file that the loaded package names, in the code page exactly.
std::string simLockFilePathFromVpl(VariantContext& c) {
    std::wstring path;
    try {
        path = simLockFilePathOf(c.phone.product(), c.screen);
    } catch (const ComError& failure) {
        c.screen.error(comErrorText(failure));
        throw;
    }
    return packagePathInCodePage(path, c.screen);
}

// One run of the step for one variant: what the step has done to the phone,
// so that a failure can undo flash mode.
class SimLockStep {
  public:
    explicit SimLockStep(VariantContext& context)
        : c_(context), product_(context.phone.product()),
          certificate_(context.phone, context.screen, context.facts.generationByte) {}

    void run();

  private:
    void writeQm7SimLock(const std::string& simLockPath,
                         const ComPtr<IProductSecurity>& productSecurity);
    void writeKaloSimLock(const std::string& simLockPath);
    void restartAfterFailure();
    void logStateLeftBehind();

    // The phone's record of its changes is kept just before the call that
    // makes or undoes one, after the calls that lead to it: a stop at the
    // return of any call finds it true to the phone.
    void enterFlashMode() {
        auto modeControl = modeControlOf(product_);
        c_.phone.changes().inFlashMode = true;
        call(modeControl, &IModeControl::EnterFlashMode, kQm7Platform);
        phoneInFlashMode_ = true;
    }
    void restart() {
        auto modeControl = modeControlOf(product_);
        c_.phone.changes().inFlashMode = false;
        call(modeControl, &IModeControl::Restart);
        phoneInFlashMode_ = false;
    }
    void waitForOnline() { c_.phone.waitForOnline(c_.screen); }

    void status(const std::string& text) { c_.screen.status(text); }
    void clippedStatus(const std::string& text, int width) { c_.screen.clippedStatus(text, width); }
    void consoleStatus(const std::string& text) { clippedStatus(text, c_.screen.width() - 2); }
    void logOnly(const std::string& text) { c_.screen.log(text); }
    void error(const std::string& text) { c_.screen.error(text); }

    const RunOptions& options() const { return c_.options; }

    VariantContext& c_;
    const ComPtr<IProduct>& product_;
    RdCertificate certificate_;
    bool inFlashMode_ = false;
    bool certificateWritten_ = false;
    // What the phone holds as far as the step knows, whatever the failure
    // handling undoes: the log of a failed step names what is left.
    bool phoneInFlashMode_ = false;
    bool certificateInPhone_ = false;
    bool phoneInLocalMode_ = false;
};

void SimLockStep::run() {
    OnEarlyEnd reportStateLeftBehind([this] { logStateLeftBehind(); });
    try {
        const std::string simLockPath = options().simLockFilePath.empty()
                                            ? simLockFilePathFromVpl(c_)
                                            : options().simLockFilePath;
        // An object without IProductSecurity leaves the reference empty; the
        // QM7 branch then fails on its first call through it.
        auto productSecurity = getAs<IProductSecurity>(product_, &IProduct::get_SecurityServices);
        switch (c_.facts.generationByte) {
        case kQm7ImageByte:
            writeQm7SimLock(simLockPath, productSecurity);
            break;
        case kKaloImageByte:
            writeKaloSimLock(simLockPath);
            break;
        default:
            c_.screen.fail(kUnknownGeneration,
                           "Product generation is unknown. Cannot write SIM lock.");
        }
    } catch (const ComError&) {
        restartAfterFailure();
        error("Failed to write SIM lock.");
        throw;
    } catch (const ErrorCode& failure) {
        restartAfterFailure();
        c_.screen.fail(failure, simLockFailureLine(failure.value()));
    }
}

// A phone left in flash mode is brought back; a failure of this replaces the
// step's own.
void SimLockStep::restartAfterFailure() {
    if (!inFlashMode_)
        return;
    inFlashMode_ = false;
    restart();
    waitForOnline();
}

// Some failures leave the phone changed (the failure handling undoes flash
// mode only, and only when it can): the log says what the phone was left in,
// so the phone is not sent on as it is (a station's console shows it too).
void SimLockStep::logStateLeftBehind() {
    if (phoneInFlashMode_)
        c_.screen.logWarning("WARNING: The phone was left in flash mode.");
    if (certificateInPhone_)
        c_.screen.logWarning(
            "WARNING: The R&D certificate written for the SIM lock was left in the phone.");
    if (phoneInLocalMode_)
        c_.screen.logWarning("WARNING: The phone was left in Local mode.");
}

void SimLockStep::writeQm7SimLock(const std::string& simLockPath,
                                  const ComPtr<IProductSecurity>& productSecurity) {
    logOnly("QM7 SIM lock");
    auto security = get(productSecurity, &IProductSecurity::get_Security);

    status("Checking R&D certification.");
    if (certificate_.isRdCertified()) {
        status("Product is R&D certified.");
    } else {
        status("Product is not R&D certified.");
        if (options().rdCertificatePath.empty())
            c_.screen.fail(kNotRdCertified, "No R&D Certificate specified.");
        call(commandsOf(product_), &ICommands::Execute, kTraceOnCommand);
        status("Switching to flash mode.");
        enterFlashMode();
        inFlashMode_ = true;
        clippedStatus("Writing R&D Certificate (" + fileNameOf(options().rdCertificatePath) + ").",
                      kQm7LineWidth);
        certificate_.write(options().rdCertificatePath);
        certificateInPhone_ = true;
        status("R&D Certificate written.");
        status("Re-starting phone.");
        restart();
        inFlashMode_ = false;
        certificateWritten_ = true;
        waitForOnline();
    }

    if (!pathExists(simLockPath)) {
        const ErrorCode missing =
            c_.screen.shown(ErrorCode(kSimLockFileNotFound), "Unable to find SIM lock file.");
        // Nothing was locked: the certificate this step brought in goes again.
        // The missing file stays the failure shown and recorded; a failure of
        // this clean-up is logged on its own line (with what it left behind).
        if (certificateWritten_) {
            try {
                enterFlashMode();
                certificate_.erase();
                certificateInPhone_ = false;
                restart();
                waitForOnline();
            } catch (const ComError& cleanUp) {
                logOnly("Erasing the R&D certificate after the failure failed: " +
                        comErrorText(cleanUp));
            } catch (const ErrorCode& cleanUp) {
                logOnly("Erasing the R&D certificate after the failure failed with code " +
                        std::to_string(cleanUp.value()) + ".");
            }
        }
        throw missing;
    }

    status("Writing SIM lock.");
    call(security, &ISecurity::WriteSimLock, simLockPath, simLockParameters().get());
    status("SIM lock written.");

    if (certificateWritten_) {
        status("Switching to flash mode.");
        enterFlashMode();
        inFlashMode_ = true;
        status("Erasing R&D Certificate.");
        certificate_.erase();
        certificateInPhone_ = false;
        status("R&D Certificate erased.");
        status("Re-starting phone.");
        restart();
        inFlashMode_ = false;
        waitForOnline();
    }
}

void SimLockStep::writeKaloSimLock(const std::string& simLockPath) {
    logOnly("KALO/KALO+ SIM lock");
    std::string path;
    if (!options().simLockFilePath.empty()) {
        path = options().simLockFilePath;
        if (!hasRplExtension(path))
            logOnly("WARNING: KALO/KALO+ SIM lock file should be a .rpl file.");
    } else {
        path = simLockDataFilePath(simLockPath);
    }
    const std::string fileName = fileNameOf(path);
    consoleStatus("Looking for generated file containing KALO SIM lock data (" + fileName + ").");
    if (!pathExists(path))
        c_.screen.fail(kSimLockFileNotFound, "Unable to find file containing SIM lock data.");
    consoleStatus(fileName + " found.");

    SimLockDataFile data =
        openSimLockDataFile(path, [this](const std::string& line) { logOnly(line); });
    data.parseFields(simLockSectionMarker);

    auto messaging =
        get(get(product_, &IProduct::get_ConnectionServices), &IConnectionServices::get_Messaging);
    auto channel = get(messaging, &IMessaging::get_Channel);

    auto mode = get(stateOf(product_), &IStateServices::get_Mode);
    const LONG savedMode = get(mode, &IProductMode::QueryMode);
    if (savedMode == kUnknownMode)
        c_.screen.fail(kUnknownState, "Product state is unknown.");
    consoleStatus("Switching to Local mode.");
    call(mode, &IProductMode::SetMode, kLocalMode);
    phoneInLocalMode_ = savedMode != kLocalMode;
    waitForOnline();

    auto information = get(stateOf(product_), &IStateServices::get_Information);
    const std::string phoneImei = get(information, &IProductInformation::GetInfo, kImeiInfo);
    c_.record.imei = phoneImei;

    consoleStatus("Writing SIM lock.");
    data.writeToPhone(channel, phoneImei);

    consoleStatus("SIM lock written. Returning to previous state.");
    call(mode, &IProductMode::SetMode, savedMode);
    phoneInLocalMode_ = false;
    waitForOnline();
    consoleStatus("State restored.");
}

} // namespace

void runSimLockStep(VariantContext& context) {
    SimLockStep(context).run();
}

} // namespace quarn
