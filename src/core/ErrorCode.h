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

  private:
    int value_;
    std::string message_;
};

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

// The run report file (-pr) cannot be appended to; found before the run starts.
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

} // namespace quarn
