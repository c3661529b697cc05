#pragma once

#include <exception>
#include <string>
#include <utility>

namespace quarn {

// The console message of an error code that ends the run; empty for codes
// without one.
std::string errorCodeMessage(int value);

// A failure found by quarn's own checks. The value is the process exit code
// when the failure ends the run; its message (if any) is printed then. Most
// codes have one fixed message; a check that must name what it refused (an
// option, a value) gives the message itself.
class ErrorCode : public std::exception {
  public:
    explicit ErrorCode(int value) : value_(value), message_(errorCodeMessage(value)) {}
    ErrorCode(int value, std::string message) : value_(value), message_(std::move(message)) {}
    int value() const noexcept { return value_; }
    const std::string& message() const noexcept { return message_; }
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
    int value_;
    std::string message_;
    std::string shown_;
};

// quarn's exit codes. Each name's message (if it has one) is in the table of
// ErrorCode.cpp; codes without a message name what they refused themselves, or
// are per-variant failures that reach the entry point only with -a.

// Errors of the run, printed with their message.
inline constexpr int kGeneralError = 2;
inline constexpr int kNoPackagePath = 3;
inline constexpr int kLoaderNotCreated = 4;
inline constexpr int kDataItemsFailed = 5;
inline constexpr int kNoPackagesFound = 6;
inline constexpr int kProductApiPathNotFound = 7;
inline constexpr int kLogPathNotFound = 8;
inline constexpr int kOutputPathNotFound = 9;
inline constexpr int kPackagePathNotFound = 10;
inline constexpr int kPackageListNotFound = 11;
inline constexpr int kProductApiNotRegistered = 12;
inline constexpr int kSharingParametersMalformed = 13;
inline constexpr int kRdCertificateNotFound = 14;
inline constexpr int kNotSupportedForKalo = 15;
// Neither certificate scheme is supported by the phone (no message).
inline constexpr int kNoCertificateScheme = 16;
inline constexpr int kSimLockFileNotFound = 17;
inline constexpr int kNotRdCertified = 18;

// The SIM lock step's failures (no message at the entry point; the step shows
// its own "Failed to write SIM lock ..." line). 19 to 27: the phone's answer.
inline constexpr int kSimLockNotOk = 19;
inline constexpr int kSimLockNotAllowed = 20;
inline constexpr int kSimLockFail = 21;
inline constexpr int kSimLockImeiFailure = 22;
inline constexpr int kSimLockSignatureFailure = 23;
inline constexpr int kSimLockPublicKeyFailure = 24;
inline constexpr int kSimLockHwSignatureFailure = 25;
// No data bytes to send (or, for a KALO+ phone, more than a message holds).
inline constexpr int kSimLockNoData = 26;
inline constexpr int kSimLockUnknownAnswer = 27;
inline constexpr int kSimLockImeiMismatch = 29;
inline constexpr int kSimLockDataEmpty = 30;
inline constexpr int kSimLockChecksumFailed = 31;

inline constexpr int kNotOnline = 32;
inline constexpr int kUnknownGeneration = 33;
inline constexpr int kUnknownState = 34;
inline constexpr int kSharingFailed = 35;

// (per variant) The SPR file name built from the phone's label texts (and the
// package's version) cannot be used as a file name in the output folder, or
// the path it makes there is longer than 260 characters. The step has shown
// its own error line, so the entry point has no message of its own for it.
inline constexpr int kUnsafeSprFileName = 36;

// A path given on the command line, or the working directory, does not fit
// in 260 characters; found before the run starts. Also a path that the run
// builds itself (the log file, the failed-variants list).
inline constexpr int kPathTooLong = 37;

// A name or value given to quarn that the system's code page cannot carry
// without loss: an option's value, the working directory, or a path in the
// -vf list.
inline constexpr int kNotInCodePage = 38;

// A numeric option above its upper bound.
inline constexpr int kNumberTooLarge = 39;

// A -vf list that is no text: it holds NUL characters without saying (by a
// byte-order mark) that it is UTF-16.
inline constexpr int kListNotText = 40;

// The run report file (-pr) cannot be appended to, or the run's page (-ph)
// cannot be written; found before the run starts.
inline constexpr int kRunReportUnusable = 41;

// Problems that the package check (-check) finds, beyond those a run reports
// with its own codes.
inline constexpr int kFlashFileUnreadable = 42;
inline constexpr int kSimLockDataNotDeciphered = 43;
inline constexpr int kFolderNotWritable = 44;

// A path that quarn would open or create names a device (COM1, CON, NUL, ...
// in any folder, or a path into the device namespace), or a folder where a
// file is expected; found before the run starts.
inline constexpr int kNotAFile = 45;

// The operator stopped the run (Ctrl+C, Ctrl+Break, the console closed, a
// logoff or a shutdown); what was done is recorded and the rest listed.
inline constexpr int kRunStopped = 46;

// A list file of the run (the failed variants, the variants to resume) could
// not be written whole; nothing is left under its name.
inline constexpr int kListNotWritten = 47;

// (per variant) With -smcu no file of the package is left in the list of
// flashing files: a flash would flash nothing. -check reports it too.
inline constexpr int kNothingToFlash = 48;
inline constexpr const char* kNothingToFlashText =
    "Nothing to flash: no file of the package is left in the list of flashing files.";

// A station with several phones (-cf): options that cannot go with it, the
// station's own switch given without a station, or (per variant) a phone
// process that ended unexpectedly or stopped answering, which fails its
// package and takes the phone out.
inline constexpr int kStationProblem = 49;

// (per variant) Without -smcu the flasher's list of flashing files holds no
// file: the package's configuration lists none. A flash would flash nothing.
// -check reports it too.
inline constexpr int kEmptyFlashList = 50;
inline constexpr const char* kEmptyFlashListText =
    "Nothing to flash: the flasher's list of flashing files holds no file of the package.";

// (per variant) The Product API gives no folder for the loaded package, so
// none of its files can be found; the variant fails before any is read or
// handed on. -check reports it too.
inline constexpr int kNoPackageFolder = 51;
inline constexpr const char* kNoPackageFolderText =
    "The Product API gives no folder for the package: its files cannot be found.";

// The reports mode (-reports) finds no run report file in the given path.
inline constexpr int kNoRunReports = 52;

// One phone, one quarn: the phone that the run names is held by another
// quarn's run (a claim on the system, made from its connection string), or
// a station's list names one phone twice; found before the phone is touched.
// Also a station's phone that answers with the identity of another of its
// phones, which is taken out before anything is changed on it.
inline constexpr int kPhoneInUse = 53;

// Every number of the log ring (00 to 99) is taken in the log folder by
// running quarns, or a station names more phones than the ring has numbers
// beside its own: no run logs into another's log.
inline constexpr int kNoFreeLogNumber = 54;

} // namespace quarn
