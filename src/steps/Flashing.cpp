#include "core/ErrorCode.h"
#include "core/FileSubType.h"
#include "steps/PhoneRun.h"
#include "platform/CodePage.h"
#include "productapi/ComCall.h"
#include "steps/PackageReader.h"

namespace quarn {

namespace {

constexpr LONG kSkipProductCheckOption = 2;
// How the flasher treats a file added to its list.
constexpr LONG kAddedFileKind = 2;

LONG productCheckValue(const RunOptions& options) {
    return options.skipProductCheck ? 1 : 0;
}

} // namespace

// Finish after a failure: the failure that ended the attempt stays the one
// shown and recorded, so a Finish that fails too (the connection may be
// closed by then) is only logged, on its own line.
void PhoneRun::finishAfterFailure(const ComPtr<IFlasher>& flasher) {
    try {
        call(flasher, &IFlasher::Finish);
    } catch (const ComError& e) {
        writeLogLine(progress_.label +
                     "Finishing the flasher after the failure failed: " + comErrorText(e));
    }
}

void PhoneRun::runFlashingAndSettingsStep() {
    if (options_.skipFlashing && options_.skipSettings)
        return;

    auto flasher = get(get(product_, &IProduct::get_FlashServices), &IFlashServices::get_Flasher);
    // Undone on every path out of the step, the failed online wait included.
    EventConnection flasherEvents(static_cast<IDispatch*>(&flasherSink_), DIID_IFlasherEvents,
                                  flasherEventsCookie_);
    try {
        call(flasher, &IFlasher::SetOption, kSkipProductCheckOption, productCheckValue(options_));
        auto files = get(flasher, &IFlasher::get_Files);
        auto fileList = queryInterface<IFlashFileList>(files);
        bool nothingToFlash = false;
        if (options_.skipMcuImage) {
            try {
                nothingToFlash = rebuildFlashFileList(fileList) == 0;
            } catch (const ErrorCode&) {
                // A file refused by its name: nothing was flashed.
                finishAfterFailure(flasher);
                throw;
            }
        }
        if (!options_.smartCardPin.empty())
            call(flasher, &IFlasher::SetSmartCardPin, options_.smartCardPin);
        if (!options_.adlLoaderDirectory.empty()) {
            auto modeControl = get(get(product_, &IProduct::get_ControlServices),
                                   &IControlServices::get_ModeControl);
            call(modeControl, &IModeControl::SetAdlLoaderPath, options_.adlLoaderDirectory);
        }
        HRESULT connected = flasherEvents.connect(flasher.get());
        if (FAILED(connected))
            throw ComError(connected);

        if (!options_.skipFlashing) {
            // A flash of an empty list would flash nothing and still succeed.
            if (nothingToFlash) {
                finishAfterFailure(flasher);
                showError(progress_.label, kNothingToFlashText);
                flasherEvents.disconnect();
                throw ErrorCode(kNothingToFlash).shownAs(kNothingToFlashText);
            }
            flash(flasher, files, flasherEvents);
        }
        if (!options_.skipSettings)
            writeSettings(flasher, flasherEvents);
        call(flasher, &IFlasher::Finish);
    } catch (const ComError&) {
        finishAfterFailure(flasher);
        flasherEvents.disconnect();
        throw;
    }
    waitForOnline();
    flasherEvents.disconnect();
    progress_.phase = 0;
}

void PhoneRun::flash(const ComPtr<IFlasher>& flasher, const ComPtr<IUnknown>& fileList,
                     EventConnection& flasherEvents) {
    showStatus(progress_.label + "Flashing phone");
    progress_.phase = 1;
    const std::int32_t attempts = options_.flashRetryCount < 1 ? 1 : options_.flashRetryCount;
    for (std::int32_t attempt = 0; attempt < attempts; ++attempt) {
        try {
            ++report_.variant.flashAttempts;
            call(flasher, &IFlasher::Flash, queryInterface<IFlashFiles>(fileList));
            break;
        } catch (const ComError& e) {
            if (options_.abortOnFirstFailure)
                throw;
            if (attempt == attempts - 1) {
                // The phone is left in an unknown state: close the connection,
                // so the failure is the one reported.
                try {
                    closeConnection();
                } catch (const ComError& cleanUp) {
                    writeLogLine(progress_.label +
                                 "Closing the connection after the failure failed: " +
                                 comErrorText(cleanUp));
                }
                throw;
            }
            call(flasher, &IFlasher::Finish);
            flasherEvents.disconnect();
            showError(progress_.label, comErrorText(e));
            // The reason stays on its own line; the retry line goes below it.
            endConsoleLine();
            saveStatusPosition();
            showStatus("\n" + progress_.label + "Retry " + std::to_string(attempt + 1) + "\n");
            // The next attempt's progress goes on the line below the retry line.
            saveStatusPosition();
            call(flasher, &IFlasher::SetOption, kSkipProductCheckOption,
                 productCheckValue(options_));
            // Progress is only shown; a failed reconnection does not stop the flash.
            flasherEvents.connect(flasher.get());
        }
    }
    showStatus(progress_.label + "Flashing done.");
}

int PhoneRun::rebuildFlashFileList(const ComPtr<IFlashFileList>& fileList) {
    int added = 0;
    call(fileList, &IFlashFileList::Clear);
    auto contents = loadedPackageContents(product_);
    const std::wstring folder = getWide(contents, &IPackageContents::get_Folder);
    auto documents = get(contents, &IPackageContents::get_Documents);
    auto configuration = get(documents, &IPackageDocuments::get_Configuration);
    auto candidates = get(configuration, &IXmlNode::SelectNodes, kRefurbishFilesXPath);
    for (LONG index = 0; index < get(candidates, &IXmlNodeList::get_Count); ++index) {
        FlashFileEntry entry = refurbishFileEntry(get(candidates, &IXmlNodeList::Item, index));
        if (entry.included) {
            const std::string path = packagePathInCodePage(folder + L"\\" + entry.name);
            call(fileList, &IFlashFileList::AddFile, path, entry.extract, entry.parameters,
                 kAddedFileKind, entry.fileType);
            ++added;
            writeLogLine(progress_.label + "Included file " + shownInCodePage(entry.name) +
                         " in list of flashing files.");
        } else {
            writeLogLine(progress_.label + "File " + shownInCodePage(entry.name) +
                         " was not included in list of flashing files.");
        }
    }
    return added;
}

FlashFileEntry PhoneRun::refurbishFileEntry(const ComPtr<IXmlNode>& node) {
    FlashFileEntry entry = readFlashFileEntry(node);
    if (entry.fileType == kFileTypeMemoryCardContent && options_.skipMemoryCardContent)
        entry.included = false;
    return entry;
}

} // namespace quarn
