// A failed SIM lock step that leaves the phone changed says so in the log:
// flash mode, the R&D certificate it brought in, or Local mode; a step that
// undid everything, or succeeded, says nothing of the kind.

#include "QuarnRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

const std::string kFlashMode = "WARNING: The phone was left in flash mode.";
const std::string kCertificate =
    "WARNING: The R&D certificate written for the SIM lock was left in the phone.";
const std::string kLocalMode = "WARNING: The phone was left in Local mode.";

TEST(SimLockLeftState, LogNamesWhatTheFailedStepLeftInThePhone) {
    TempDir dir;
    copyFolder(samplesFolder(), dir.path());
    CopyFileA((samplesFolder() + "..\\rd_certificate.bin").c_str(),
              dir.file("rd_certificate.bin").c_str(), FALSE);
    const std::string refused = " = 0x80004005 Refused\n";
    struct Case {
        const char* what;
        const char* package;
        std::vector<std::string> options;
        std::string profile;
        std::vector<std::string> warnings;
    };
    const std::vector<std::string> none;
    const Case cases[] = {
        // The erase of the certificate written for nothing fails in flash
        // mode, which that clean-up does not count as flash mode to undo.
        {"SIM lock file missing, erase fails",
         "QM7",
         {"-psiml", dir.file("missing.bin")},
         "fail.ICertificates.Erase" + refused,
         {kFlashMode, kCertificate}},
        {"SIM lock file missing, certificate erased",
         "QM7",
         {"-psiml", dir.file("missing.bin")},
         "",
         none},
        {"SIM lock write refused",
         "QM7",
         {},
         "fail.ISecurity.WriteSimLock" + refused,
         {kCertificate}},
        // The guard restarts the phone: out of flash mode, the certificate stays.
        {"erase refused", "QM7", {}, "fail.ICertificates.Erase" + refused, {kCertificate}},
        {"restart after the erase fails, and again in the clean-up",
         "QM7",
         {},
         "fail.IModeControl.Restart.2" + refused + "fail.IModeControl.Restart.3" + refused,
         {kFlashMode}},
        {"certificate write refused, restart fails",
         "QM7",
         {},
         "fail.ICertificates.Write" + refused + "fail.IModeControl.Restart" + refused,
         {kFlashMode}},
        {"certificate write refused", "QM7", {}, "fail.ICertificates.Write" + refused, none},
        {"QM7 success", "QM7", {}, "", none},
        {"KALO IMEI mismatch", "KALO", {}, "imei = 356938035643800\n", {kLocalMode}},
        {"KALO already in Local mode", "KALO", {}, "mode = 5\nimei = 356938035643800\n", none},
        {"KALO return to the mode fails",
         "KALO",
         {},
         "fail.IProductMode.SetMode.2" + refused,
         {kLocalMode}},
        {"KALO success", "KALO", {}, "", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir.file("profile.txt"), c.profile);
        DeleteFileA(dir.file("quarn_00.log").c_str());
        RunSetup setup;
        setup.arguments = {"-v",    dir.file(std::string(c.package) + "_Sample.vpl"),
                           "-pl",   dir.path(),
                           "-sf",   "-ss",
                           "-sv",   "-siml",
                           "-prdc", dir.file("rd_certificate.bin")};
        setup.arguments.insert(setup.arguments.end(), c.options.begin(), c.options.end());
        setup.workingDirectory = dir.path();
        setup.environment = {{"PRODUCTAPI_SIM_PROFILE", dir.file("profile.txt")},
                             {"PRODUCTAPI_SIM_JOURNAL", ""}};
        RunResult result = runQuarn(setup);
        const bool succeeds = std::string(c.what).ends_with("success");
        EXPECT_EQ(result.output.find("Failed : 0") != std::string::npos, succeeds) << result.output;
        // After the step's last error line, with the variant's label.
        const std::string label = std::string(c.package) + "_Sample (1/1) : ";
        std::vector<std::string> warnings;
        for (const auto& text : logTexts(readFile(dir.file("quarn_00.log"))))
            if (text.starts_with(label + "WARNING: The "))
                warnings.push_back(text.substr(label.size()));
        EXPECT_EQ(warnings, c.warnings) << result.output;
    }
}

} // namespace
} // namespace quarn::e2e
