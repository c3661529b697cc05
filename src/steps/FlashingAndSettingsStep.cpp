#include "steps/FlashingAndSettingsStep.h"

#include "core/ErrorCode.h"
#include "core/FileSubType.h"
#include "core/RunReport.h"
#include "platform/CodePage.h"
#include "productapi/ComCall.h"
#include "steps/DataItemStatus.h"
#include "steps/PackageReader.h"
#include "steps/Phone.h"
#include "steps/VariantScreen.h"
#include "steps/VariantSteps.h"

namespace quarn {

namespace {

constexpr LONG kSkipProductCheckOption = 2;
// How the flasher treats a file added to its list.
constexpr LONG kAddedFileKind = 2;

LONG productCheckValue(const RunOptions& options) {
    return options.skipProductCheck ? 1 : 0;
}

// Finish after a failure: the failure that ended the attempt stays the one
// shown and recorded, so a Finish that fails too (the connection may be
// closed by then) is only logged, on its own line.
void finishAfterFailure(const ComPtr<IFlasher>& flasher, const VariantScreen& screen) {
    try {
        call(flasher, &IFlasher::Finish);
    } catch (const ComError& e) {
        screen.log("Finishing the flasher after the failure failed: " + comErrorText(e));
    }
}

// Rebuilds the flasher's list from the package's refurbish files; returns
// how many files it added.
int rebuildFlashFileList(VariantContext& c, const ComPtr<IFlashFileList>& fileList) {
    int added = 0;
    call(fileList, &IFlashFileList::Clear);
    auto contents = loadedPackageContents(c.phone.product());
    const std::wstring folder = packageFolder(contents, c.screen);
    auto documents = get(contents, &IPackageContents::get_Documents);
    auto configuration = get(documents, &IPackageDocuments::get_Configuration);
    auto candidates = get(configuration, &IXmlNode::SelectNodes, kRefurbishFilesXPath);
    for (LONG index = 0; index < get(candidates, &IXmlNodeList::get_Count); ++index) {
        FlashFileEntry entry = refurbishFileEntry(get(candidates, &IXmlNodeList::Item, index),
                                                  c.options.skipMemoryCardContent);
        if (entry.included) {
            const std::string path = packagePathInCodePage(folder + L"\\" + entry.name, c.screen);
            call(fileList, &IFlashFileList::AddFile, path, entry.extract, entry.parameters,
                 kAddedFileKind, entry.fileType);
            ++added;
            c.screen.log("Included file " + shownInCodePage(entry.name) +
                         " in list of flashing files.");
        } else {
            c.screen.log("File " + shownInCodePage(entry.name) +
                         " was not included in list of flashing files.");
        }
    }
    return added;
}

void flash(VariantContext& c, const ComPtr<IFlasher>& flasher, const ComPtr<IUnknown>& fileList,
           EventConnection& flasherEvents) {
    c.screen.status("Flashing phone");
    c.screen.setPhase(1);
    const std::int32_t attempts = c.options.flashRetryCount < 1 ? 1 : c.options.flashRetryCount;
    for (std::int32_t attempt = 0; attempt < attempts; ++attempt) {
        try {
            ++c.record.flashAttempts;
            call(flasher, &IFlasher::Flash, queryInterface<IFlashFiles>(fileList));
            break;
        } catch (const ComError& e) {
            if (c.options.abortOnFirstFailure)
                throw;
            if (attempt == attempts - 1) {
                // The phone is left in an unknown state: close the connection,
                // so the failure is the one reported.
                try {
                    c.phone.closeConnection();
                } catch (const ComError& cleanUp) {
                    c.screen.log("Closing the connection after the failure failed: " +
                                 comErrorText(cleanUp));
                }
                throw;
            }
            call(flasher, &IFlasher::Finish);
            flasherEvents.disconnect();
            c.screen.error(comErrorText(e));
            // The reason stays on its own line; the retry line goes below it.
            c.screen.endLine();
            c.screen.saveStatusPosition();
            c.screen.showStatus("\n" + c.screen.label() + "Retry " + std::to_string(attempt + 1) +
                                "\n");
            // The next attempt's progress goes on the line below the retry line.
            c.screen.saveStatusPosition();
            call(flasher, &IFlasher::SetOption, kSkipProductCheckOption,
                 productCheckValue(c.options));
            // Progress is only shown; a failed reconnection does not stop the flash.
            flasherEvents.connect(flasher.get());
        }
    }
    c.screen.status("Flashing done.");
}

void writeSettings(VariantContext& c, const ComPtr<IFlasher>& flasher,
                   EventConnection& flasherEvents) {
    c.screen.status("Writing settings");
    c.screen.setPhase(2);
    auto items = get(flasher, &IFlasher::get_Settings);
    call(flasher, &IFlasher::WriteSettings, items);
    if (checkDataItemStatus(items, c.screen)) {
        // The failed data items stay the failure shown and recorded.
        finishAfterFailure(flasher, c.screen);
        flasherEvents.disconnect();
        c.screen.fail(kDataItemsFailed, "Settings failed. See logfile for details.");
    }
    c.screen.status("Settings written.");
}

} // namespace

void FlashingAndSettingsStep::run(VariantContext& c) {
    runSteps(c);
    c.phone.changes().flasher.reset();
}

void FlashingAndSettingsStep::runSteps(VariantContext& c) {
    const RunOptions& options = c.options;
    if (options.skipFlashing && options.skipSettings)
        return;

    const ComPtr<IProduct>& product = c.phone.product();
    auto flashServices = get(product, &IProduct::get_FlashServices);
    // Kept in the phone's changes as the call hands it out, so that a stop at
    // its return, or at any later one, finishes this flasher.
    ComPtr<IFlasher>& inUse = c.phone.changes().flasher;
    try {
        call(flashServices, &IFlashServices::get_Flasher, inUse.put());
    } catch (const ComError&) {
        inUse.detach(); // nothing was handed out
        throw;
    }
    const ComPtr<IFlasher> flasher = inUse;
    // Undone on every path out of the step, the failed online wait included.
    EventConnection flasherEvents(static_cast<IDispatch*>(&sink_), DIID_IFlasherEvents, cookie_);
    try {
        call(flasher, &IFlasher::SetOption, kSkipProductCheckOption, productCheckValue(options));
        auto files = get(flasher, &IFlasher::get_Files);
        auto fileList = queryInterface<IFlashFileList>(files);
        int rebuiltCount = 0;
        if (options.skipMcuImage) {
            try {
                rebuiltCount = rebuildFlashFileList(c, fileList);
            } catch (const ErrorCode&) {
                // A file refused by its name: nothing was flashed.
                finishAfterFailure(flasher, c.screen);
                throw;
            }
        }
        if (!options.smartCardPin.empty())
            call(flasher, &IFlasher::SetSmartCardPin, options.smartCardPin);
        if (!options.adlLoaderDirectory.empty()) {
            auto modeControl = get(get(product, &IProduct::get_ControlServices),
                                   &IControlServices::get_ModeControl);
            call(modeControl, &IModeControl::SetAdlLoaderPath, options.adlLoaderDirectory);
        }
        HRESULT connected = flasherEvents.connect(flasher.get());
        if (FAILED(connected))
            throw ComError(connected);

        if (!options.skipFlashing) {
            // A flash of an empty list would flash nothing and still succeed.
            // The rebuilt list holds what was added to it; the flasher's own
            // list is asked.
            const bool nothingToFlash =
                options.skipMcuImage
                    ? rebuiltCount == 0
                    : get(queryInterface<IFlashFiles>(files), &IFlashFiles::get_Count) == 0;
            if (nothingToFlash) {
                finishAfterFailure(flasher, c.screen);
                flasherEvents.disconnect();
                if (options.skipMcuImage)
                    c.screen.fail(kNothingToFlash, kNothingToFlashText);
                c.screen.fail(kEmptyFlashList, kEmptyFlashListText);
            }
            flash(c, flasher, files, flasherEvents);
        }
        if (!options.skipSettings)
            writeSettings(c, flasher, flasherEvents);
        call(flasher, &IFlasher::Finish);
    } catch (const ComError&) {
        finishAfterFailure(flasher, c.screen);
        flasherEvents.disconnect();
        throw;
    }
    c.phone.waitForOnline(c.screen);
    flasherEvents.disconnect();
    c.screen.setPhase(0);
}

} // namespace quarn
