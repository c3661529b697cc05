// The package check (-check): every package is loaded into the Product API
// and checked as a run would use it, without a connection or a phone. Each
// package gets one status line, "done." or its first problem; the failed
// list and the summary are those of a run.

#include "core/ErrorCode.h"
#include "core/PathText.h"
#include "core/SimLockFileReader.h"
#include "core/SimLockRecordCheck.h"
#include "core/SimLockPath.h"
#include "core/VariantLabel.h"
#include "driver/PhoneRun.h"
#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "platform/Paths.h"
#include "productapi/ComCall.h"
#include "simlock/SimLockDataFile.h"
#include "steps/PackageReader.h"

#include <algorithm>
#include <cstdio>

namespace quarn {

namespace {

// Every file of the configuration: what the flasher lists without -smcu.
constexpr const wchar_t* kAllFlashFilesXPath = L"/VariantConfiguration/Variant/FileList/File";

// A list of flashing files without any file, as the flashing step refuses it.
[[noreturn]] void refuseNothingToFlash(VariantScreen& screen, const RunOptions& options) {
    if (options.skipMcuImage)
        screen.fail(kNothingToFlash, kNothingToFlashText);
    screen.fail(kEmptyFlashList, kEmptyFlashListText);
}

// How many files the loaded package's configuration lists: the flasher's own
// list, without -smcu.
LONG configuredFileCount(const ComPtr<IProduct>& product) {
    auto configuration = get(get(loadedPackageContents(product), &IPackageContents::get_Documents),
                             &IPackageDocuments::get_Configuration);
    return get(get(configuration, &IXmlNode::SelectNodes, kAllFlashFilesXPath),
               &IXmlNodeList::get_Count);
}

std::string byteText(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

} // namespace

int PhoneRun::checkPackages() {
    int firstProblem = 0;
    auto note = [&](int code) {
        if (firstProblem == 0)
            firstProblem = code;
    };
    auto runProblem = [&](const std::string& text, ExitCode code) {
        saveStatusPosition();
        showError("", text);
        endConsoleLine();
        note(code);
    };

    // The folders a run writes to, each once.
    std::vector<std::pair<std::string, std::string>> folders = {
        {"log folder", options_.logFolder()}};
    if (!options_.skipSprGeneration)
        folders.push_back({"SPR output folder", options_.sprFolder()});
    if (!options_.runReportPath.empty())
        folders.push_back({"run report folder", folderOf(options_.runReportPath)});
    if (!options_.runPagePath.empty())
        folders.push_back({"run page folder", folderOf(options_.runPagePath)});
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const auto& [what, folder] = folders[i];
        const bool seen =
            std::any_of(folders.begin(), folders.begin() + i,
                        [&](const auto& earlier) { return earlier.second == folder; });
        if (!seen && !isWritableFolder(folder))
            runProblem("The " + what + " " + folder + " cannot be written to.", kFolderNotWritable);
    }
    if (!options_.rdCertificatePath.empty() && !isReadableFile(options_.rdCertificatePath))
        runProblem("Unable to read R&D certificate file " + options_.rdCertificatePath + ".",
                   kRdCertificateNotFound);

    auto packageData = getAs<IProductData>(phone_.product(), &IProduct::get_DataServices);
    call(getAs<IVariantPackageLoader>(packageData, &IProductData::get_VariantPackage),
         &IVariantPackageLoader::Configure, 0);

    const auto& packages = options_.variantPackages;
    for (std::size_t index = 0; index < packages.size(); ++index) {
        const std::string& path = packages[index];
        screen_.setLabel(variantLabel(path, index + 1, packages.size()));
        saveStatusPosition();
        beginVariantReport(path, index + 1, packages.size());
        screen_.status("Checking package.");
        try {
            reportStep("package_check", [&] { checkPackage(path); });
            showSuccess(screen_.label(), "done.");
        } catch (const ComError& e) {
            // -check opens no connection. Whether the Product API answers a
            // package without one is its own affair: a refusal after the load
            // is told apart from a package that does not load.
            const std::string shown =
                (report_.packageLoaded ? "The package loaded, but the Product API refused a call "
                                         "on it (no connection is open): "
                                       : "The package did not load: ") +
                comErrorText(e);
            screen_.error(shown);
            if (report_.variant.failure)
                report_.variant.failure->text = shown;
            failedVariants_.push_back(path);
            note(static_cast<int>(e.code()));
        } catch (const ErrorCode& e) {
            failedVariants_.push_back(path);
            note(e.value());
        }
        endConsoleLine();
        endVariantReport();
    }
    finishBatchSummary(packages.size());
    return firstProblem;
}

std::vector<HandedFlashFile> PhoneRun::handedFlashFiles() {
    auto contents = loadedPackageContents(phone_.product());
    const std::wstring folder = packageFolder(contents, screen_);
    auto configuration =
        get(get(contents, &IPackageContents::get_Documents), &IPackageDocuments::get_Configuration);
    auto files = get(configuration, &IXmlNode::SelectNodes,
                     options_.skipMcuImage ? kRefurbishFilesXPath : kAllFlashFilesXPath);
    std::vector<HandedFlashFile> handed;
    for (LONG index = 0; index < get(files, &IXmlNodeList::get_Count); ++index) {
        auto node = get(files, &IXmlNodeList::Item, index);
        const FlashFileEntry entry = options_.skipMcuImage
                                         ? refurbishFileEntry(node, options_.skipMemoryCardContent)
                                         : readFlashFileEntry(node);
        if (entry.included)
            handed.push_back({entry.name, options_.skipMcuImage ? folder + L"\\" + entry.name
                                                                : folder + entry.name});
    }
    return handed;
}

void PhoneRun::checkPackage(const std::string& vplPath) {
    loadVariantPackage(phone_.product(), vplPath);
    report_.packageLoaded = true;

    // Only read here, and handed to the flasher by the Product API itself:
    // a name that the code page cannot carry is no problem.
    std::wstring mainImage;
    try {
        mainImage = mainImagePath(phone_.product(), screen_);
    } catch (const ErrorCode&) {
        // No folder: none of the package's files is read, for the report
        // neither.
        report_.packageLoaded = false;
        throw;
    } catch (const ComError&) {
        // A configuration that lists no file names no main image either:
        // the empty list is what a run refuses. A list that cannot be read
        // leaves the failure as it is.
        bool nothingToFlash = false;
        try {
            nothingToFlash = !options_.skipFlashing &&
                             (options_.skipMcuImage ? handedFlashFiles().empty()
                                                    : configuredFileCount(phone_.product()) == 0);
        } catch (const ComError&) {
        }
        if (nothingToFlash)
            refuseNothingToFlash(screen_, options_);
        throw;
    }
    const std::string mainImageName = fileNameOf(shownInCodePage(mainImage));
    if (!isReadableFile(mainImage))
        screen_.fail(kFlashFileUnreadable,
                     "Main image " + mainImageName + " is missing or cannot be read.");
    const std::uint8_t generation = firstByteOfFile(mainImage);
    if (generation != kQm7ImageByte && generation != kKaloImageByte)
        screen_.fail(kUnknownGeneration, "Product generation is unknown: the main image " +
                                             mainImageName + " starts with " +
                                             byteText(generation) + ".");

    if (!options_.skipFlashing) {
        const std::vector<HandedFlashFile> files = handedFlashFiles();
        for (const HandedFlashFile& file : files) {
            // The rebuilt list is handed on by quarn, as the run refuses it.
            if (options_.skipMcuImage)
                packagePathInCodePage(file.path, screen_);
            if (!isReadableFile(file.path))
                screen_.fail(kFlashFileUnreadable, "Flash file " + shownInCodePage(file.name) +
                                                       " is missing or cannot be read.");
        }
        // The flashing step refuses a rebuilt list without any file.
        if (options_.skipMcuImage && files.empty())
            refuseNothingToFlash(screen_, options_);
    }

    if (options_.writeSimLock)
        checkSimLockFile(generation);
}

// The SIM lock file found as the SIM lock step finds it; for KALO phones the
// data file read, deciphered, parsed and checksummed as the step does, short
// of comparing the IMEI with a phone.
void PhoneRun::checkSimLockFile(std::uint8_t generation) {
    const std::string simLockPath =
        options_.simLockFilePath.empty()
            ? packagePathInCodePage(simLockFilePathOf(phone_.product(), screen_), screen_)
            : options_.simLockFilePath;
    if (generation == kQm7ImageByte) {
        if (!pathExists(simLockPath))
            screen_.fail(kSimLockFileNotFound,
                         "Unable to find SIM lock file (" + fileNameOf(simLockPath) + ").");
        return;
    }

    const std::string path = options_.simLockFilePath.empty() ? simLockDataFilePath(simLockPath)
                                                              : options_.simLockFilePath;
    const std::string name = fileNameOf(path);
    if (!pathExists(path))
        screen_.fail(kSimLockFileNotFound,
                     "Unable to find file containing SIM lock data (" + name + ").");

    const std::string text = readSimLockDataText(path, simLockPrivateKey, {});
    if (text.empty() && isEncipheredSimLockFile(path)) {
        const PrivateKeySetting& key = simLockPrivateKey();
        screen_.fail(kSimLockDataNotDeciphered,
                     !key.available() ? key.problem
                                      : "SIM lock data file " + name +
                                            " cannot be deciphered with the private key.");
    }

    switch (const ExitCode code =
                simLockRecordProblem(parseSimLockText(text, simLockSectionMarker))) {
    case kSuccess:
        return;
    case kSimLockChecksumFailed:
        screen_.fail(code, "SIM lock data file " + name + " fails its cyclic redundancy check.");
    case kSimLockDataEmpty:
        screen_.fail(code, "SIM lock data file " + name + " holds no SIM lock data.");
    default:
        screen_.fail(code, "SIM lock data file " + name + " holds too " +
                               (simLockDataTooLarge(parseSimLockText(text, simLockSectionMarker))
                                    ? "much"
                                    : "little") +
                               " SIM lock data to send.");
    }
}

} // namespace quarn
