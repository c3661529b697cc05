#include "steps/SprStep.h"

#include "core/ErrorCode.h"
#include "core/OnEarlyEnd.h"
#include "core/PathText.h"
#include "core/RunReport.h"
#include "core/SprName.h"
#include "core/TextCase.h"
#include "platform/WholeFile.h"
#include "productapi/ComCall.h"
#include "productapi/ComError.h"
#include "productapi/ProductServices.h"
#include "steps/CertificationStatus.h"
#include "steps/DataItemStatus.h"
#include "steps/PackageFacts.h"
#include "steps/PackageReader.h"
#include "steps/Phone.h"
#include "steps/VariantScreen.h"
#include "steps/VariantSteps.h"

#include <optional>

namespace quarn {

namespace {

constexpr const char* kVerificationProfile = "SimpleProductVerification";

// The SPR file's name from the phone's label texts, which the variant's
// record keeps. Without one of them the name would be the same for every
// phone ("_.spr" without both): none, and the texts that are missing.
std::optional<std::string> sprFileName(VariantContext& c, std::string& missing) {
    const ProductLabelTexts label = productLabelOf(c.phone.product());
    const std::optional<std::string>& id = label.productId;
    const std::optional<std::string>& type = label.productType;
    if (type)
        c.record.productType = type;
    if (id)
        c.record.productId = id;
    if (!type || !id) {
        missing = !type && !id ? "no product type and no product id"
                  : !type      ? "no product type"
                               : "no product id";
        return std::nullopt;
    }
    return sprFileNameFrom(*type, *id, c.options.swVersionInSprName, c.facts.swVersion);
}

// What the SPR path held before the step: what is there after it is the
// step's only where it differs.
struct SprFileBefore {
    std::optional<std::uint64_t> writeTime; // none: no file was there
    std::optional<std::string> content;     // none: no file, or it could not be read
};

// An SPR file is a few kilobytes; one far larger is not kept in memory.
constexpr std::uint64_t kKeptSprFileLimit = 64ull << 20;

SprFileBefore sprFileBefore(const std::string& sprPath) {
    return {fileWriteTime(sprPath), readWholeFile(sprPath, kKeptSprFileLimit)};
}

// Undoes what a step that did not complete wrote, and only that: a file that
// was there before it (an earlier package's, an earlier run's) is put back as
// it was; one that the step made is removed. A file that the step did not
// touch stays (by its content, or by its last-write time where it could not
// be read).
void undoUnfinishedSprFile(VariantContext& c, const std::string& sprPath,
                           const SprFileBefore& before) {
    if (before.content) {
        if (readWholeFile(sprPath, kKeptSprFileLimit) == before.content)
            return;
    } else {
        const auto writeTime = fileWriteTime(sprPath);
        if (!writeTime || writeTime == before.writeTime)
            return;
    }
    c.record.sprFile.reset();
    if (before.content && putBackFile(sprPath, *before.content, *before.writeTime)) {
        c.screen.log("The SPR step did not complete: the SPR file that was there before it is "
                     "put back (" +
                     sprPath + ").");
        return;
    }
    const std::string notPutBack =
        before.content ? " The SPR file that was there before it could not be put back." : "";
    if (removeFile(sprPath))
        c.screen.log("The SPR step did not complete: SPR file removed (" + sprPath + ")." +
                     notPutBack);
    else
        c.screen.log("WARNING: The SPR step did not complete, and its SPR file could not "
                     "be removed (" +
                     sprPath + ")." + notPutBack);
}

} // namespace

void SprStep::run(VariantContext& c) {
    if (c.options.swVersionInSprName)
        c.facts.swVersion = readSwVersion(c.phone.product());
    std::string missing;
    const std::optional<std::string> name = sprFileName(c, missing);
    if (!name && !c.options.skipSprGeneration)
        c.screen.fail(kUnsafeSprFileName,
                      "SPR file name cannot be made: the phone gives " + missing + ".");
    generate(c, c.options.sprFolder() + name.value_or(""));
}

void SprStep::generate(VariantContext& c, const std::string& sprPath) {
    const RunOptions& options = c.options;
    if (options.skipSprGeneration)
        return;

    // The name comes from the phone's label texts and the package's version:
    // it must name a plain file in the output folder, never a path elsewhere
    // or a device.
    const std::string& folder = options.sprFolder();
    const std::string name = sprPath.starts_with(folder) ? sprPath.substr(folder.size()) : sprPath;
    if (!sprPath.starts_with(folder) || !isSafeFileName(name))
        c.screen.fail(kUnsafeSprFileName,
                      "SPR file name is not a valid file name: " + printableText(name));
    if (!fitsMaxPath(sprPath))
        c.screen.fail(kUnsafeSprFileName,
                      "SPR file path is longer than 260 characters: " + sprPath);

    c.phone.waitForOnline(c.screen);
    c.screen.status("Generating SPR");

    ComPtr<IVerificationServices> verification =
        getAs<IVerificationServices>(c.phone.product(), &IProduct::get_VerificationServices);
    ComPtr<ISprGenerator> generator =
        getAs<ISprGenerator>(verification, &IVerificationServices::get_Generator);

    // Disconnects on every way out, the error exit included. Progress is only
    // shown, so a failed connection does not stop the step.
    EventConnection sprEvents(&sink_, DIID_ISprGeneratorEvents, cookie_);
    sprEvents.connect(generator.get());

    ComPtr<IDataItems> items =
        get(generator, &ISprGenerator::CreateDataItems, 1, 0, kVerificationProfile);

    // The same phone gives the same name: a second SPR file of this run under
    // it replaces the first, and that is said where it is seen.
    const std::string writtenKey = upperCase(sprPath);
    if (written_.count(writtenKey) > 0) {
        c.record.sprFileOverwritten = true;
        c.screen.warningLine(
            c.screen.label() +
            "WARNING: The SPR file written earlier in this run is replaced: " + sprPath);
    }
    // From here on, an SPR step that does not complete (a failure, a stop)
    // leaves no SPR file of its own: it could claim what was not done.
    const SprFileBefore before = sprFileBefore(sprPath);
    OnEarlyEnd removeUnfinished([&] { undoUnfinishedSprFile(c, sprPath, before); });
    call(generator, &ISprGenerator::Generate, sprPath, items, 0);
    c.record.sprFile = sprPath;
    if (checkDataItemStatus(items, c.screen)) {
        // The file records the failed items itself: it stays.
        removeUnfinished.dismiss();
        written_.insert(writtenKey);
        sprEvents.disconnect();
        c.screen.fail(kDataItemsFailed, "SPR generation failed. See logfile for details.");
    }
    if (options.noRdCertificate)
        clearRdCertificationStatus(c.phone.product(), c.screen, items, sprPath);
    removeUnfinished.dismiss();
    written_.insert(writtenKey);
    c.screen.status("SPR file generated.");
    sprEvents.disconnect();

    c.phone.waitForOnline(c.screen);
}

} // namespace quarn
