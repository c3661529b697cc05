#include "core/ErrorCode.h"
#include "core/PathText.h"
#include "core/SprName.h"
#include "core/TextCase.h"
#include "steps/PhoneRun.h"
#include "core/OnEarlyEnd.h"
#include "platform/WholeFile.h"
#include "productapi/ComCall.h"
#include "productapi/ComError.h"
#include "productapi/Events.h"

namespace quarn {

namespace {

constexpr const char* kVerificationProfile = "SimpleProductVerification";

} // namespace

std::string PhoneRun::sprFileName() {
    ComPtr<IStateServices> state = get(product_, &IProduct::get_StateServices);
    ComPtr<IIdentityServices> identity = get(state, &IStateServices::get_IdentityServices);
    ComPtr<IProductLabel> productLabel =
        getAs<IProductLabel>(identity, &IIdentityServices::get_Identity);
    const std::string id = get(productLabel, &IProductLabel::get_ProductId);
    const std::string type = get(productLabel, &IProductLabel::get_ProductType);
    report_.variant.productType = type;
    report_.variant.productId = id;
    return sprFileNameFrom(type, id, options_.swVersionInSprName, facts_.swVersion);
}

void PhoneRun::runSprStep(const std::string& sprPath) {
    if (options_.skipSprGeneration)
        return;

    // The name comes from the phone's label texts and the package's version:
    // it must name a plain file in the output folder, never a path elsewhere
    // or a device.
    const std::string& folder = options_.sprFolder();
    const std::string name = sprPath.starts_with(folder) ? sprPath.substr(folder.size()) : sprPath;
    if (!sprPath.starts_with(folder) || !isSafeFileName(name)) {
        const std::string shown = "SPR file name is not a valid file name: " + printableText(name);
        showError(label(), shown);
        throw ErrorCode(kUnsafeSprFileName).shownAs(shown);
    }
    if (!fitsMaxPath(sprPath)) {
        const std::string shown = "SPR file path is longer than 260 characters: " + sprPath;
        showError(label(), shown);
        throw ErrorCode(kUnsafeSprFileName).shownAs(shown);
    }

    waitForOnline();
    showStatus(label() + "Generating SPR");

    ComPtr<IVerificationServices> verification =
        getAs<IVerificationServices>(product_, &IProduct::get_VerificationServices);
    ComPtr<ISprGenerator> generator =
        getAs<ISprGenerator>(verification, &IVerificationServices::get_Generator);

    // Disconnects on every way out, the error exit included. Progress is only
    // shown, so a failed connection does not stop the step.
    EventConnection sprEvents(&sprSink(), DIID_ISprGeneratorEvents, sprEventsCookie());
    sprEvents.connect(generator.get());

    ComPtr<IDataItems> items =
        get(generator, &ISprGenerator::CreateDataItems, 1, 0, kVerificationProfile);

    // The same phone gives the same name: a second SPR file of this run under
    // it replaces the first, and that is said where it is seen.
    const std::string writtenKey = upperCase(sprPath);
    if (sprFilesWritten_.count(writtenKey) > 0) {
        report_.variant.sprFileOverwritten = true;
        showNoticeLine(label() +
                       "WARNING: The SPR file written earlier in this run is replaced: " + sprPath);
    }
    // From here on, an SPR step that does not complete (a failure, a stop)
    // leaves no SPR file: it could claim what was not done.
    const auto timeBefore = fileWriteTime(sprPath);
    OnEarlyEnd removeUnfinished([&] { removeUnfinishedSprFile(sprPath, timeBefore); });
    call(generator, &ISprGenerator::Generate, sprPath, items, 0);
    report_.variant.sprFile = sprPath;
    if (checkDataItemStatus(items)) {
        // The file records the failed items itself: it stays.
        removeUnfinished.dismiss();
        sprFilesWritten_.insert(writtenKey);
        const std::string shown = "SPR generation failed. See logfile for details.";
        showError(label(), shown);
        sprEvents.disconnect();
        throw ErrorCode(kDataItemsFailed).shownAs(shown);
    }
    if (options_.noRdCertificate)
        clearRdCertificationStatus(items, sprPath);
    removeUnfinished.dismiss();
    sprFilesWritten_.insert(writtenKey);
    showStatus(label() + "SPR file generated.");
    sprEvents.disconnect();

    waitForOnline();
}

void PhoneRun::removeUnfinishedSprFile(const std::string& sprPath,
                                       std::optional<std::uint64_t> writeTimeBefore) {
    const auto writeTime = fileWriteTime(sprPath);
    // A file that the step did not touch is not its to remove.
    if (!writeTime || writeTime == writeTimeBefore)
        return;
    report_.variant.sprFile.reset();
    if (removeFile(sprPath))
        writeLogLine(label() + "The SPR step did not complete: SPR file removed (" + sprPath +
                     ").");
    else
        writeLogLine(label() +
                     "WARNING: The SPR step did not complete, and its SPR file could not "
                     "be removed (" +
                     sprPath + ").");
}

} // namespace quarn
