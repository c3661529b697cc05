/*
 * Writes a run's settings as a block of lines, one choice after another, from the options that the
 * app already holds. The log path is brought into canonical form first and stored back, so the
 * path shown is the one the log object keeps. The release information and the Product API path
 * come last and go to the log as well as through writeLine.
 */
#include "driver/GeneratorApp.h"

#include "app/ErrorReport.h"
#include "app/Paths.h"
#include "productapi/ComCall.h"

#include <shlwapi.h>

namespace quarn {

namespace {

std::string canonical(const std::string& path) {
    char buffer[kMaxPath];
    // PathCanonicalizeA expects a buffer of MAX_PATH characters, so a path of 260 or more is not
    // handed to it. Such a path, or one the call refuses, comes back unchanged.
    if (path.size() < kMaxPath && PathCanonicalizeA(buffer, path.c_str()))
        return buffer;
    return path;
}

} // namespace

void GeneratorApp::printRunSummary() {
    const RunOptions& o = options_;
    log_.setPath(canonical(log_.path()));
    writeLine("Logging to file " + log_.path() + "\n");
    writeLine("Connection : " + o.connectionString);
    if (o.shareConnection)
        writeLine("The connection is shared on port " + std::to_string(o.sharingPort) +
                  " among a maximum of " + std::to_string(o.sharingMaxClients) +
                  " clients.\nSharing mode : " +
                  (o.sharingMode == 0 ? "Read-only.\n" : "Full control.\n"));
    else
        writeLine("The connection is not shared.\n");
    if (o.abortOnFirstFailure)
        writeLine("Aborting on first failure.\n");
    if (o.writeSimLock) {
        writeLine(std::string("SIM lock writing enabled ") +
                  (o.simLockFilePath.empty()
                       ? "(SIM lock filename retrieved from VPL)."
                       : "(SIM lock file " + fileNameOf(o.simLockFilePath) + ")."));
        // Certificate lines depend on SIM lock writing: without it, noRdCertificate changes
        // nothing here.
        if (!o.noRdCertificate) {
            writeLine("R&D Certificate writing and erasing enabled.");
            writeLine("R&D Certificate : " + fileNameOf(o.rdCertificatePath));
        }
    } else {
        writeLine("SIM lock writing skipped.");
    }
    // skipFlashing is tested first, so with both flags set the MCU image is not mentioned.
    writeLine(o.skipFlashing   ? "Flashing step skipped."
              : o.skipMcuImage ? "Flashing step included (MCU image skipped)."
                               : "Flashing step included (full flashing).");
    writeLine(o.skipSettings ? "Settings step skipped." : "Settings step included.");
    writeLine(o.skipSprGeneration ? "SPR file generation step skipped."
                                  : "SPR file generation step included.");
    if (o.powerDownBetweenVariants)
        writeLine("Power down between variants enabled.");
    writeLine("");

    try {
        // Both texts are fetched before anything is written, so a ComError from either leaves no
        // half line, and the summary still goes on to the API path.
        auto release = queryInterface<IReleaseInfo>(product_);
        std::string name = get(release, &IReleaseInfo::get_ReleaseName);
        std::string version = get(release, &IReleaseInfo::get_ReleaseVersion);
        std::string text = "Trevik Product API release information : " + name + " " + version;
        writeLine(text);
        writeLogLine(text);
    } catch (const ComError&) {
        saveStatusPosition();
        showError("\nTrevik Product API release information : ",
                  "Unable to retrieve release information");
        endConsoleLine();
    }

    writeLine("Path to Trevik Product API : " + productApiPath_ + "\n");
    writeLogLine("Path to Trevik Product API : " + productApiPath_);
}

} // namespace quarn
