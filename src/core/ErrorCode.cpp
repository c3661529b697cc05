#include "core/ErrorCode.h"

#include <map>

namespace quarn {

std::string errorCodeMessage(int value) {
    static const std::map<int, std::string> messages = {
        {2, "\nERROR: General error."},
        {3, "\nERROR: No path containing VPL files was given in arguments."},
        {4, "\nERROR: Not able to create Product API loader instance."},
        {5, "\nERROR: Data item(s) failed. See logfile for details."},
        {6, "\nERROR: No VPL files found in given path."},
        {7, "\nERROR: The given Trevik Product API path was not found."},
        {8, "\nERROR: The given logfile path was not found."},
        {9, "\nERROR: The given output path was not found."},
        {10, "\nERROR: The given VPL path was not found."},
        {11, "\nERROR: The given file containing VPL paths was not found."},
        {12, "\nERROR: Unable to get path to Trevik Product API from registry."},
        {13, "\nERROR: The connection sharing parameters were malformed."},
        {14, "\nERROR: Unable to locate R&D certificate file."},
        {15, "\nERROR: This operation is not supported for KALO phones."},
        {17, "\nERROR: Unable to locate SIM lock file."},
        {18, "\nERROR: Product is not R&D certified."},
        {32, "\nERROR: Transition to online state failed."},
        {33, "\nERROR: Unknown phone generation detected."},
        {34, "\nERROR: Product is in unknown state."},
        {35, "\nERROR: Connection sharing failed. Please close all other applications that use "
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
    };
    auto found = messages.find(value);
    return found == messages.end() ? std::string() : found->second;
}

} // namespace quarn
