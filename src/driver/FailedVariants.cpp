/*
 * Writes the run's two lists to the current directory: the packages that failed and those still to
 * do. Both work on PhoneRun's members and record a failed write in listNotWritten_, which is never
 * cleared here because the run's exit code depends on it.
 */
#include "core/FailedList.h"
#include "core/RunSummaryText.h"
#include "driver/PhoneRun.h"
#include "output/ConsoleOutput.h"
#include "platform/WholeFile.h"

namespace quarn {

std::int32_t PhoneRun::writeFailedVariantsList() {
    failedListWritten_ = false;
    if (failedVariants_.empty())
        return 0;
    sortDistinct(failedVariants_);
    failedListWritten_ =
        writeWholeFile(options_.currentDirectory + failedVariantsFileName(logNumber_),
                       failedListText(failedVariants_));
    if (!failedListWritten_)
        listNotWritten_ = true;
    // The count is returned even if the write failed; announceFailedList then reads
    // failedListWritten_ to choose between notice and error.
    return static_cast<std::int32_t>(failedVariants_.size());
}

void PhoneRun::writeResumeList() {
    resumeListPath_.reset();
    // The package check runs nothing: there is nothing to resume.
    if (options_.checkPackagesOnly)
        return;
    const std::vector<std::string> left = resumeList(options_.variantPackages, succeeded_);
    if (left.empty())
        return;
    const std::string name = resumeListFileName(logNumber_);
    const std::string path = options_.currentDirectory + name;
    writeText("\n");
    saveStatusPosition();
    if (!writeWholeFile(path, failedListText(left))) {
        listNotWritten_ = true;
        showError("", resumeListWriteError(name));
        endConsoleLine();
        return;
    }
    // Set only after a complete write, so the path never names a list that failed.
    resumeListPath_ = path;
    for (const auto& line : resumeListNotice(name))
        writeLine(line);
    writeLogLine("Variants not done (" + std::to_string(left.size()) + ") listed in " + path + ".");
}

} // namespace quarn
