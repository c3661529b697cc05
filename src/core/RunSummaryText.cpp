/*
 * Builds the texts around a batch: the settings lines at its start, the result line at its end,
 * and the notices about list files. The functions only return text; nothing here prints or writes
 * a file. The longer runSummaryLine reuses the output of the shorter one, so the two share one
 * layout and one failure rate.
 */
#include "core/RunSummaryText.h"

#include "core/PathText.h"

#include <cstdio>

namespace quarn {

std::vector<std::string> runConfigurationLines(const RunOptions& o,
                                               const std::string& logFilePath) {
    std::vector<std::string> lines;
    // Carries its own line break; with the one that follows each entry, this leaves an empty line
    // after it.
    lines.push_back("Logging to file " + logFilePath + "\n");
    lines.push_back("Connection : " + o.connectionString);
    if (o.shareConnection)
        lines.push_back("The connection is shared on port " + std::to_string(o.sharingPort) +
                        " among a maximum of " + std::to_string(o.sharingMaxClients) +
                        " clients.\nSharing mode : " +
                        (o.sharingMode == 0 ? "Read-only.\n" : "Full control.\n"));
    else
        lines.push_back("The connection is not shared.\n");
    if (o.abortOnFirstFailure)
        lines.push_back("Aborting on first failure.\n");
    // The certificate lines appear only inside this branch: with SIM lock writing off,
    // noRdCertificate has no effect on the output.
    if (o.writeSimLock) {
        lines.push_back(std::string("SIM lock writing enabled ") +
                        (o.simLockFilePath.empty()
                             ? "(SIM lock filename retrieved from VPL)."
                             : "(SIM lock file " + fileNameOf(o.simLockFilePath) + ")."));
        if (!o.noRdCertificate) {
            lines.push_back("R&D Certificate writing and erasing enabled.");
            lines.push_back("R&D Certificate : " + fileNameOf(o.rdCertificatePath));
        }
    } else {
        lines.push_back("SIM lock writing skipped.");
    }
    // skipFlashing is tested first, so skipMcuImage matters only when flashing is done.
    lines.push_back(o.skipFlashing   ? "Flashing step skipped."
                    : o.skipMcuImage ? "Flashing step included (MCU image skipped)."
                                     : "Flashing step included (full flashing).");
    lines.push_back(o.skipSettings ? "Settings step skipped." : "Settings step included.");
    lines.push_back(o.skipSprGeneration ? "SPR file generation step skipped."
                                        : "SPR file generation step included.");
    if (o.powerDownBetweenVariants)
        lines.push_back("Power down between variants enabled.");
    if (!o.runReportPath.empty())
        lines.push_back("Run report : " + o.runReportPath);
    if (!o.runPagePath.empty())
        lines.push_back("Run page : " + o.runPagePath);
    if (o.checkPackagesOnly)
        lines.push_back("Package check only: no phone is used.");
    lines.push_back("");
    return lines;
}

std::string runSummaryLine(std::size_t variantCount, std::int32_t failedCount) {
    // A run without variants would divide by zero, so its rate is 0.00.
    double rate = variantCount == 0 ? 0.0
                                    : static_cast<double>(failedCount) /
                                          static_cast<double>(variantCount) * 100.0;
    char rateText[32];
    std::snprintf(rateText, sizeof rateText, "%.2f", rate);
    // Signed arithmetic, because subtracting from the unsigned count could wrap around.
    long long succeeded = static_cast<long long>(variantCount) - failedCount;
    return "Successful : " + std::to_string(succeeded) +
           "    Failed : " + std::to_string(failedCount) + "    Failure rate : " + rateText + "%";
}

std::string runSummaryLine(std::size_t variantCount, std::int32_t failedCount,
                           std::size_t notProcessedCount) {
    std::string line = runSummaryLine(variantCount, failedCount);
    if (notProcessedCount == 0)
        return line;
    // The short line counted the packages left as successful; here they come off too. Of 10
    // variants with 2 failed and 3 left, 5 succeeded, not 8.
    const long long succeeded = static_cast<long long>(variantCount) - failedCount -
                                static_cast<long long>(notProcessedCount);
    // Must match the short line's text exactly, since it is searched for there to find where the
    // rate begins. The same example gives "Successful : 5    Failed : 2    Not processed : 3
    // Failure rate : 20.00%", the rate still taken over all 10.
    const std::string failed = "    Failed : " + std::to_string(failedCount);
    return "Successful : " + std::to_string(succeeded) + failed +
           "    Not processed : " + std::to_string(notProcessedCount) +
           line.substr(line.find(failed) + failed.size());
}

std::vector<std::string> failedListNotice(const std::string& listFileName) {
    // The leading line break sets the notice apart from what was printed before it.
    return {"\nA file containing paths to failed variants (" + listFileName + ")",
            "has been generated in the current directory. This file can be used as a source",
            "of VPL files for quarn.exe by using the command line option -vf."};
}

std::string failedListWriteError(const std::string& listFileName) {
    return "Error: the file containing paths to failed variants (" + listFileName +
           ") could not be written in the current directory.";
}

std::vector<std::string> resumeListNotice(const std::string& listFileName) {
    return {"A file containing paths to the variants not done (" + listFileName + ")",
            "has been generated in the current directory. Run it with -vf to finish the batch."};
}

std::string resumeListWriteError(const std::string& listFileName) {
    return "Error: the file containing paths to the variants not done (" + listFileName +
           ") could not be written in the current directory.";
}

} // namespace quarn
