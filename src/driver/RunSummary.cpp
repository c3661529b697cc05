/*
 * Prints the run's settings, the Product API release and its path at the start of a run. It also
 * leaves two results behind: the log path in canonical form, and the release that the run_start
 * record carries.
 */
#include "driver/PhoneRun.h"

#include "core/PathText.h"
#include "core/RunSummaryText.h"
#include "output/ConsoleOutput.h"
#include "productapi/ComCall.h"

#include <shlwapi.h>

namespace quarn {

namespace {

std::string canonical(const std::string& path) {
    char buffer[kMaxPath];
    // A path that does not fit the buffer, or that cannot be canonicalized, is returned unchanged.
    if (fitsMaxPath(path) && PathCanonicalizeA(buffer, path.c_str()))
        return buffer;
    return path;
}

} // namespace

void PhoneRun::printRunSummary() {
    log_.setPath(canonical(log_.path()));
    for (const std::string& line : runConfigurationLines(options_, log_.path()))
        writeLine(line);

    try {
        auto release = queryInterface<IReleaseInfo>(phone_.product());
        std::string name = get(release, &IReleaseInfo::get_ReleaseName);
        std::string version = get(release, &IReleaseInfo::get_ReleaseVersion);
        // Set only after both reads succeeded, so the report holds a complete release or none; a
        // ComError is shown and the run continues.
        report_.release = ReleaseInfo{name, version};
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
