#include "core/ErrorCode.h"
#include "core/PathText.h"
#include "core/SprName.h"
#include "driver/GeneratorApp.h"
#include "productapi/ComCall.h"
#include "productapi/ComError.h"
#include "productapi/Events.h"

namespace quarn {

namespace {

constexpr int kDataItemsFailed = 5;
constexpr const char* kVerificationProfile = "SimpleProductVerification";

} // namespace

std::string GeneratorApp::sprFileName() {
    ComPtr<IStateServices> state = get(product_, &IProduct::get_StateServices);
    ComPtr<IIdentityServices> identity = get(state, &IStateServices::get_IdentityServices);
    ComPtr<IProductLabel> productLabel =
        getAs<IProductLabel>(identity, &IIdentityServices::get_Identity);
    const std::string id = get(productLabel, &IProductLabel::get_ProductId);
    const std::string type = get(productLabel, &IProductLabel::get_ProductType);
    report_.variant.productType = type;
    report_.variant.productId = id;
    return sprFileNameFrom(type, id, options_.swVersionInSprName, options_.vplSwVersion);
}

void GeneratorApp::runSprStep(const std::string& sprPath) {
    if (options_.skipSprGeneration)
        return;

    // The name comes from the phone's label texts and the package's version:
    // it must name a plain file in the output folder, never a path elsewhere
    // or a device.
    const std::string& folder = options_.sprFolder();
    const std::string name = sprPath.starts_with(folder) ? sprPath.substr(folder.size()) : sprPath;
    if (!sprPath.starts_with(folder) || !isSafeFileName(name)) {
        showError(label(), "SPR file name is not a valid file name: " + printableText(name));
        throw ErrorCode(kUnsafeSprFileName);
    }
    if (!fitsMaxPath(sprPath)) {
        showError(label(), "SPR file path is longer than 260 characters: " + sprPath);
        throw ErrorCode(kUnsafeSprFileName);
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
    call(generator, &ISprGenerator::Generate, sprPath, items, 0);
    report_.variant.sprFile = sprPath;
    if (checkDataItemStatus(items)) {
        showError(label(), "SPR generation failed. See logfile for details.");
        sprEvents.disconnect();
        throw ErrorCode(kDataItemsFailed);
    }
    if (options_.noRdCertificate)
        clearRdCertificationStatus(items, sprPath);
    showStatus(label() + "SPR file generated.");
    sprEvents.disconnect();

    waitForOnline();
}

} // namespace quarn
