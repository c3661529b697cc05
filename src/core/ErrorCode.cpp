#include "core/ErrorCode.h"

#include <map>

namespace quarn {

std::string errorCodeMessage(int value) {
    // Every code with a message of its own; the others have none.
    static const std::map<int, std::string> messages = {
        {kGeneralError, "\nERROR: General error."},
        {kNoPackagePath, "\nERROR: No path containing VPL files was given in arguments."},
        {kLoaderNotCreated, "\nERROR: Not able to create Product API loader instance."},
        {kDataItemsFailed, "\nERROR: Data item(s) failed. See logfile for details."},
        {kNoPackagesFound, "\nERROR: No VPL files found in given path."},
        {kProductApiPathNotFound, "\nERROR: The given Trevik Product API path was not found."},
        {kLogPathNotFound, "\nERROR: The given logfile path was not found."},
        {kOutputPathNotFound, "\nERROR: The given output path was not found."},
        {kPackagePathNotFound, "\nERROR: The given VPL path was not found."},
        {kPackageListNotFound, "\nERROR: The given file containing VPL paths was not found."},
        {kProductApiNotRegistered,
         "\nERROR: Unable to get path to Trevik Product API from registry."},
        {kSharingParametersMalformed, "\nERROR: The connection sharing parameters were malformed."},
        {kRdCertificateNotFound, "\nERROR: Unable to locate R&D certificate file."},
        {kNotSupportedForKalo, "\nERROR: This operation is not supported for KALO phones."},
        {kSimLockFileNotFound, "\nERROR: Unable to locate SIM lock file."},
        {kNotRdCertified, "\nERROR: Product is not R&D certified."},
        {kNotOnline, "\nERROR: Transition to online state failed."},
        {kUnknownGeneration, "\nERROR: Unknown phone generation detected."},
        {kUnknownState, "\nERROR: Product is in unknown state."},
        {kSharingFailed,
         "\nERROR: Connection sharing failed. Please close all other applications that use "
         "\nconnection sharing and try again."},
        {kPathTooLong, "\nERROR: A given path or the working directory is longer than 260 "
                       "characters."},
        {kNotInCodePage, "\nERROR: A given name holds characters that the system code page cannot "
                         "represent."},
        {kNumberTooLarge, "\nERROR: A given number is too large."},
        {kListNotText, "\nERROR: The file containing VPL paths is not a text file."},
        {kRunReportUnusable, "\nERROR: The given run report file cannot be written."},
        {kFlashFileUnreadable,
         "\nERROR: A flash file of a variant package is missing or cannot be read."},
        {kSimLockDataNotDeciphered,
         "\nERROR: An enciphered SIM lock data file cannot be deciphered."},
        {kFolderNotWritable, "\nERROR: A given output folder cannot be written to."},
        {kNotAFile, "\nERROR: A given path names a device or a folder where a file is expected."},
        {kRunStopped, "\nERROR: The run was stopped by the operator."},
        {kListNotWritten, "\nERROR: A list file of the run could not be written."},
        {kNothingToFlash, "\nERROR: Nothing to flash: no file of a variant package is left in "
                          "the list of flashing files."},
        {kStationProblem, "\nERROR: A phone process of the station could not be run."},
        {kEmptyFlashList, "\nERROR: Nothing to flash: the flasher's list of flashing files "
                          "holds no file of a variant package."},
        {kNoPackageFolder, "\nERROR: The Product API gives no folder for a variant package."},
        {kNoRunReports, "\nERROR: No run report files found in given path."},
        {kPhoneInUse, "\nERROR: The phone is in use by another quarn."},
        {kNoFreeLogNumber, "\nERROR: No number of the log ring is free in the log folder."},
    };
    auto found = messages.find(value);
    return found == messages.end() ? std::string() : found->second;
}

} // namespace quarn
