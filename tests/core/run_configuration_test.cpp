/*
 * Compares the complete output of runConfigurationLines with the expected lines for five sets of
 * options. Each case holds its options and only the lines that follow the two common ones, and the
 * loop at the end joins the two parts. Because whole lists are compared, a line that is added,
 * lost or moved fails the test, as does a changed line end.
 */
#include "core/RunSummaryText.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// The first line of `head` repeats this path as text, so the two have to change together.
const std::string kLog = "C:\\logs\\quarn_03.log";

// Sets the connection string alone. The other options keep the initial values of RunOptions, so
// the first case also pins what those values print.
RunOptions defaults() {
    RunOptions o;
    o.connectionString = "BUS_NAME:GRDX_USB DEVICE_INDEX:0 SERIAL_NUM:000000000000";
    return o;
}

// The whole summary, line by line, for the options that change it.
TEST(RunConfiguration, LinesFollowTheOptions) {
    using Lines = std::vector<std::string>;
    // The first entry ends in a line feed and the second does not; the comparison is exact, so the
    // difference matters.
    const Lines head = {"Logging to file C:\\logs\\quarn_03.log\n",
                        "Connection : BUS_NAME:GRDX_USB DEVICE_INDEX:0 SERIAL_NUM:000000000000"};
    struct Case {
        const char* what;
        RunOptions options;
        Lines tail;
    };
    std::vector<Case> cases;
    cases.push_back({"defaults",
                     defaults(),
                     {"The connection is not shared.\n", "SIM lock writing skipped.",
                      "Flashing step included (full flashing).", "Settings step included.",
                      "SPR file generation step included.", ""}});
    RunOptions mcu = defaults();
    mcu.skipMcuImage = true;
    cases.push_back({"-smcu",
                     mcu,
                     {"The connection is not shared.\n", "SIM lock writing skipped.",
                      "Flashing step included (MCU image skipped).", "Settings step included.",
                      "SPR file generation step included.", ""}});
    // Starts from `mcu`, so skipMcuImage stays set, yet the expected line is "Flashing step
    // skipped.": skipping the step wins over skipping the MCU image.
    RunOptions skips = mcu;
    skips.skipFlashing = skips.skipSettings = skips.skipSprGeneration = true;
    cases.push_back(
        {"-sf -smcu -ss -sv",
         skips,
         {"The connection is not shared.\n", "SIM lock writing skipped.", "Flashing step skipped.",
          "Settings step skipped.", "SPR file generation step skipped.", ""}});
    RunOptions all = defaults();
    all.shareConnection = true;
    all.sharingPort = 10300;
    // Mode 1 is printed as "Full control"; the read-only case below uses 0.
    all.sharingMode = 1;
    all.sharingMaxClients = 2;
    all.abortOnFirstFailure = true;
    all.writeSimLock = true;
    // The summary shows the file name without its folder, here a.txt, and likewise rd.bin for the
    // certificate.
    all.simLockFilePath = "C:\\locks\\a.txt";
    all.noRdCertificate = false;
    all.rdCertificatePath = "C:\\certs\\rd.bin";
    all.powerDownBetweenVariants = true;
    cases.push_back(
        {"-cs 10300,rw,2 -a -siml -psiml -prdc -pwrd",
         all,
         {"The connection is shared on port 10300 among a maximum of 2 clients.\n"
          "Sharing mode : Full control.\n",
          "Aborting on first failure.\n", "SIM lock writing enabled (SIM lock file a.txt).",
          "R&D Certificate writing and erasing enabled.", "R&D Certificate : rd.bin",
          "Flashing step included (full flashing).", "Settings step included.",
          "SPR file generation step included.", "Power down between variants enabled.", ""}});
    RunOptions readOnly = defaults();
    readOnly.shareConnection = true;
    readOnly.sharingPort = 7;
    readOnly.sharingMode = 0;
    readOnly.sharingMaxClients = 1;
    // simLockFilePath stays unset here, which selects the text that the file name comes from the
    // VPL.
    readOnly.writeSimLock = true;
    cases.push_back({"-cs 7,r,1 -siml",
                     readOnly,
                     {"The connection is shared on port 7 among a maximum of 1 clients.\n"
                      "Sharing mode : Read-only.\n",
                      "SIM lock writing enabled (SIM lock filename retrieved from VPL).",
                      "Flashing step included (full flashing).", "Settings step included.",
                      "SPR file generation step included.", ""}});
    for (const Case& c : cases) {
        Lines expected = head;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(runConfigurationLines(c.options, kLog), expected) << c.what;
    }
}

} // namespace
} // namespace quarn
