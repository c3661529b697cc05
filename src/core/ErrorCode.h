#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// quarn's exit codes, one row each: the name, the number, and the message
// that the entry point shows when the code ends the run, as plain text (the
// form of a shown failure is errorLines' alone). A code without a message
// ("") is shown in the words of whoever raised it: a check that names what it
// refused, or a step that showed its own error line (per-variant failures
// reach the entry point only with -a).
#define QUARN_EXIT_CODES(CODE)                                                                     \
    /* The batch ran to its end, whatever the number of failed variants; */                        \
    /* -check: every package passed. */                                                            \
    CODE(kSuccess, 0, "")                                                                          \
    /* Started without any argument: the usage text was shown. */                                  \
    CODE(kUsageShown, 1, "")                                                                       \
    /* Errors of the run, each with its message. */                                                \
    CODE(kGeneralError, 2, "General error.")                                                       \
    CODE(kNoPackagePath, 3, "No path containing VPL files was given in arguments.")                \
    CODE(kLoaderNotCreated, 4, "Not able to create Product API loader instance.")                  \
    CODE(kDataItemsFailed, 5, "Data item(s) failed. See logfile for details.")                     \
    CODE(kNoPackagesFound, 6, "No VPL files found in given path.")                                 \
    CODE(kProductApiPathNotFound, 7, "The given Trevik Product API path was not found.")           \
    CODE(kLogPathNotFound, 8, "The given logfile path was not found.")                             \
    CODE(kOutputPathNotFound, 9, "The given output path was not found.")                           \
    CODE(kPackagePathNotFound, 10, "The given VPL path was not found.")                            \
    CODE(kPackageListNotFound, 11, "The given file containing VPL paths was not found.")           \
    CODE(kProductApiNotRegistered, 12, "Unable to get path to Trevik Product API from registry.")  \
    CODE(kSharingParametersMalformed, 13, "The connection sharing parameters were malformed.")     \
    CODE(kRdCertificateNotFound, 14, "Unable to locate R&D certificate file.")                     \
    CODE(kNotSupportedForKalo, 15, "This operation is not supported for KALO phones.")             \
    /* Neither certificate scheme is supported by the phone. */                                    \
    CODE(kNoCertificateScheme, 16, "")                                                             \
    CODE(kSimLockFileNotFound, 17, "Unable to locate SIM lock file.")                              \
    CODE(kNotRdCertified, 18, "Product is not R&D certified.")                                     \
    /* The SIM lock step's failures; the step shows its own "Failed to */                          \
    /* write SIM lock ..." line. 19 to 27: the phone's answer. */                                  \
    CODE(kSimLockNotOk, 19, "")                                                                    \
    CODE(kSimLockNotAllowed, 20, "")                                                               \
    CODE(kSimLockFail, 21, "")                                                                     \
    CODE(kSimLockImeiFailure, 22, "")                                                              \
    CODE(kSimLockSignatureFailure, 23, "")                                                         \
    CODE(kSimLockPublicKeyFailure, 24, "")                                                         \
    CODE(kSimLockHwSignatureFailure, 25, "")                                                       \
    /* No data bytes to send (or, for a KALO+ phone, more than a message */                        \
    /* holds). */                                                                                  \
    CODE(kSimLockNoData, 26, "")                                                                   \
    CODE(kSimLockUnknownAnswer, 27, "")                                                            \
    CODE(kSimLockImeiMismatch, 29, "")                                                             \
    CODE(kSimLockDataEmpty, 30, "")                                                                \
    CODE(kSimLockChecksumFailed, 31, "")                                                           \
    CODE(kNotOnline, 32, "Transition to online state failed.")                                     \
    CODE(kUnknownGeneration, 33, "Unknown phone generation detected.")                             \
    CODE(kUnknownState, 34, "Product is in unknown state.")                                        \
    CODE(kSharingFailed, 35,                                                                       \
         "Connection sharing failed. Please close all other applications that use \n"              \
         "connection sharing and try again.")                                                      \
    /* (per variant) The SPR file name built from the phone's label texts */                       \
    /* (and the package's version) cannot be used as a file name in the */                         \
    /* output folder, or the path it makes there is longer than 260 */                             \
    /* characters, or the phone gives no label text to build it from. */                           \
    CODE(kUnsafeSprFileName, 36, "")                                                               \
    /* A path given on the command line, or the working directory, does not */                     \
    /* fit in 260 characters; found before the run starts. Also a path that */                     \
    /* the run builds itself (the log file, the failed-variants list). */                          \
    CODE(kPathTooLong, 37, "A given path or the working directory is longer than 260 characters.") \
    /* A name or value given to quarn that the system's code page cannot */                        \
    /* carry without loss: an option's value, the working directory, a path */                     \
    /* in the -vf list, or (per variant) a file that a package names. */                           \
    CODE(kNotInCodePage, 38,                                                                       \
         "A given name holds characters that the system code page cannot represent.")              \
    /* A numeric option above its upper bound. */                                                  \
    CODE(kNumberTooLarge, 39, "A given number is too large.")                                      \
    /* A -vf list that is no text: it holds NUL characters without saying */                       \
    /* (by a byte-order mark) that it is UTF-16. */                                                \
    CODE(kListNotText, 40, "The file containing VPL paths is not a text file.")                    \
    /* The run report file (-pr) cannot be appended to, or the run's page */                       \
    /* (-ph) cannot be written; found before the run starts. */                                    \
    CODE(kRunReportUnusable, 41, "The given run report file cannot be written.")                   \
    /* Problems that the package check (-check) finds, beyond those a run */                       \
    /* reports with its own codes. */                                                              \
    CODE(kFlashFileUnreadable, 42,                                                                 \
         "A flash file of a variant package is missing or cannot be read.")                        \
    CODE(kSimLockDataNotDeciphered, 43, "An enciphered SIM lock data file cannot be deciphered.")  \
    CODE(kFolderNotWritable, 44, "A given output folder cannot be written to.")                    \
    /* A path that quarn would open or create names a device (COM1, CON, */                        \
    /* NUL, ... in any folder, or a path into the device namespace), or a */                       \
    /* folder where a file is expected; found before the run starts. */                            \
    CODE(kNotAFile, 45, "A given path names a device or a folder where a file is expected.")       \
    /* The operator stopped the run (Ctrl+C, Ctrl+Break, the console */                            \
    /* closed, a logoff or a shutdown); what was done is recorded and the */                       \
    /* rest listed. */                                                                             \
    CODE(kRunStopped, 46, "The run was stopped by the operator.")                                  \
    /* A list file of the run (the failed variants, the variants to */                             \
    /* resume) could not be written whole; nothing is left under its name. */                      \
    CODE(kListNotWritten, 47, "A list file of the run could not be written.")                      \
    /* (per variant) With -smcu no file of the package is left in the list */                      \
    /* of flashing files: a flash would flash nothing. -check reports it. */                       \
    CODE(kNothingToFlash, 48,                                                                      \
         "Nothing to flash: no file of a variant package is left in the list of flashing "         \
         "files.")                                                                                 \
    /* A station with several phones (-cf): options that cannot go with */                         \
    /* it, the station's own switch given without a station, or (per */                            \
    /* variant) a phone process that ended unexpectedly or stopped */                              \
    /* answering, which fails its package and takes the phone out. */                              \
    CODE(kStationProblem, 49, "A phone process of the station could not be run.")                  \
    /* (per variant) Without -smcu the flasher's list of flashing files */                         \
    /* holds no file: the package's configuration lists none. -check */                            \
    /* reports it too. */                                                                          \
    CODE(kEmptyFlashList, 50,                                                                      \
         "Nothing to flash: the flasher's list of flashing files holds no file of a "              \
         "variant "                                                                                \
         "package.")                                                                               \
    /* (per variant) The Product API gives no folder for the loaded */                             \
    /* package, so none of its files can be found; the variant fails */                            \
    /* before any is read or handed on. -check reports it too. */                                  \
    CODE(kNoPackageFolder, 51, "The Product API gives no folder for a variant package.")           \
    /* The reports mode (-reports) finds no run report file in the given path. */                  \
    CODE(kNoRunReports, 52, "No run report files found in given path.")                            \
    /* One phone, one quarn: the phone that the run names is held by */                            \
    /* another quarn's run (a claim on the system, made from its */                                \
    /* connection string), or a station's list names one phone twice; */                           \
    /* found before the phone is touched. Also a station's phone that */                           \
    /* answers with the identity of another of its phones, which is taken */                       \
    /* out before anything is changed on it. */                                                    \
    CODE(kPhoneInUse, 53, "The phone is in use by another quarn.")                                 \
    /* Every number of the log ring (00 to 99) is taken in the log folder */                       \
    /* by running quarns, or a station names more phones than the ring */                          \
    /* has numbers beside its own: no run logs into another's log. */                              \
    CODE(kNoFreeLogNumber, 54, "No number of the log ring is free in the log folder.")

// An exit code: made only from a name of the table (a number does not
// convert to it), and read as the number it is.
enum ExitCode : int {
#define QUARN_EXIT_CODE_NAME(name, number, message) name = number,
    QUARN_EXIT_CODES(QUARN_EXIT_CODE_NAME)
#undef QUARN_EXIT_CODE_NAME
};

// The code's message, plain; empty for a code without one.
std::string_view exitCodeMessage(ExitCode code);

// The exit code that `number` is, when it is one of the table (a code that a
// phone process reported, say); none for any other number (an HRESULT).
std::optional<ExitCode> exitCodeOf(std::uint32_t number);

// The form of a failure shown in red on the console, where it ends the run
// or the log fails: a line break, "ERROR: " and `text` (its own line breaks
// kept), with one line break more for a failure of the Product API; nothing
// for an empty text.
std::string errorLines(std::string_view text, bool blankLineAfter = false);

// What the entry point shows for the exit code `number` when it ends the
// run; nothing for a code without a message, or a number that is no code.
std::string errorCodeMessage(int number);

// The step texts of the per-variant failures for an empty list to flash and
// a package without a folder.
inline constexpr const char* kNothingToFlashText =
    "Nothing to flash: no file of the package is left in the list of flashing files.";
inline constexpr const char* kEmptyFlashListText =
    "Nothing to flash: the flasher's list of flashing files holds no file of the package.";
inline constexpr const char* kNoPackageFolderText =
    "The Product API gives no folder for the package: its files cannot be found.";

// A failure found by quarn's own checks: its exit code, the text that the
// entry point shows when it ends the run (the table's message, or the words
// of a check that must name what it refused: an option, a value), plain; and
// the error line that the operator was shown when a step failed with it.
class ErrorCode : public std::exception {
  public:
    explicit ErrorCode(ExitCode code) : code_(code), text_(exitCodeMessage(code)) {}
    ErrorCode(ExitCode code, std::string text) : code_(code), text_(std::move(text)) {}
    ExitCode code() const noexcept { return code_; }
    int value() const noexcept { return code_; }
    const std::string& text() const noexcept { return text_; }
    // What the entry point shows for it: the text in the form of errorLines.
    std::string message() const { return errorLines(text_); }
    const char* what() const noexcept override { return "quarn error code"; }

    // The same failure with the error line that the operator was shown for
    // it, when the step showed one of its own: what the run report records.
    ErrorCode shownAs(std::string text) const {
        ErrorCode shown = *this;
        shown.shown_ = std::move(text);
        return shown;
    }
    const std::string& shownText() const noexcept { return shown_; }

  private:
    ExitCode code_;
    std::string text_;
    std::string shown_;
};

} // namespace quarn
