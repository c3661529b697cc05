#pragma once

#include <exception>
#include <string>

namespace quarn {

// A failure found by quarn's own checks. The value is the process exit code
// when the failure ends the run; its message (if any) is printed then.
class ErrorCode : public std::exception {
  public:
    explicit ErrorCode(int value) : value_(value) {}
    int value() const noexcept { return value_; }
    const char* what() const noexcept override { return "quarn error code"; }

  private:
    int value_;
};

// A path given on the command line, or the working directory, does not fit
// in 260 characters; found before the run starts.
inline constexpr int kPathTooLong = 37;

// The run report file (-pr) cannot be appended to; found before the run starts.
inline constexpr int kRunReportUnusable = 38;

// Problems that the package check (-check) finds, beyond those a run reports
// with its own codes.
inline constexpr int kFlashFileUnreadable = 39;
inline constexpr int kSimLockDataNotDeciphered = 40;
inline constexpr int kFolderNotWritable = 41;

// The console message of an error code that ends the run; empty for codes
// without one.
std::string errorCodeMessage(int value);

} // namespace quarn
