#include "core/FailedList.h"
#include "core/RunSummaryText.h"
#include "driver/PhoneRun.h"
#include "output/ConsoleOutput.h"

namespace quarn {

void PhoneRun::finishBatchSummary(std::size_t packageCount, std::size_t notProcessedCount) {
    // A station's phone: the lists and the summary are the station's.
    if (station_)
        return;
    const std::int32_t failedCount = writeFailedVariantsList();
    const std::string summary = runSummaryLine(packageCount, failedCount, notProcessedCount);
    writeLine("\n" + summary);
    writeLogLine(summary);
    announceFailedList(failedCount);
    writeResumeList();
}

void PhoneRun::announceFailedList(std::int32_t failedCount) {
    if (failedCount <= 0)
        return;
    const std::string listName = failedVariantsFileName(logNumber_);
    if (failedListWritten_) {
        for (const auto& line : failedListNotice(listName))
            writeLine(line);
    } else {
        // Never announce a file that is not there: say so instead.
        writeText("\n");
        saveStatusPosition();
        showError("", failedListWriteError(listName));
        endConsoleLine();
    }
}

} // namespace quarn
