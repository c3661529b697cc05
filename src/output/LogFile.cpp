#include "output/LogFile.h"

#include "core/LogNaming.h"
#include "platform/FileWrite.h"
#include "productapi/Timing.h"

#include <windows.h>

namespace quarn {

void LogFile::writeLine(const std::string& text) const {
    QUARN_TIMED(log);
    if (path_.empty())
        return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string line = formatLogLine({now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                                      now.wSecond, now.wMilliseconds},
                                     text) +
                       "\r\n";
    // Opened, appended and closed for every line, the line handed to the
    // system whole in one write: when this returns the line is complete in
    // the file, for a reader following the log and after a crash of quarn.
    // Nothing is held open between lines. No sync to the disk: it would cost
    // most of the line's time and guards only against a crash of the system.
    if (!appendToFile(path_, line))
        reportFailure();
}

void LogFile::reportFailure() const {
    if (failureReported_ || !failureReport_)
        return;
    failureReported_ = true;
    failureReport_(path_);
}

} // namespace quarn
