// What the operator is told about a flash: the failure that ended it, even
// when the clean-up call after it fails as well, and a flash that would
// flash nothing.

#include "SampleBatch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

const std::string kFinishFailed = "Finishing the flasher after the failure failed: ";
const std::string kNothingToFlash =
    "Nothing to flash: no file of the package is left in the list of flashing files.";
const std::string kEmptyFlashList =
    "Nothing to flash: the flasher's list of flashing files holds no file of the package.";

// A package whose files are named in its configuration: each "name:subtype:index:usecase".
std::string configuration(const std::vector<std::vector<std::string>>& files) {
    std::string text = "<?xml version=\"1.0\"?>\n<VariantConfiguration><Variant><FileList>";
    for (const auto& f : files)
        text += "<File><Name>" + f[0] + "</Name><FileIndex>" + f[2] + "</FileIndex><FileSubType>" +
                f[1] +
                "</FileSubType><Extract>false</Extract><Parameters></Parameters>"
                "<UseCases><UseCase>" +
                f[3] + "</UseCase></UseCases></File>";
    return text + "</FileList><Settings></Settings></Variant></VariantConfiguration>\n";
}

std::string packingList(const std::string& configurationName) {
    return "<?xml version=\"1.0\"?>\n<VariantPackingList><ConfigurationFile>" + configurationName +
           "</ConfigurationFile><Variant><SwVersion>V 1</SwVersion><FileList><File><Name>"
           "QM7_simlock.bin</Name><FileSubType>SimLock</FileSubType></File></FileList></Variant>"
           "</VariantPackingList>\n";
}

class FlashOutcome : public SampleBatch {
  protected:
    void SetUp() override {
        SampleBatch::SetUp();
        // Refurbish files: the main image only (the Ppm file serves another use case).
        writePackage("Main", {{"QM7_mcu.bin", "Mcu", "1", "Refurbish"},
                              {"QM7_ppm.bin", "Ppm", "2", "Service"}});
        // Refurbish files: the main image and memory card content.
        writePackage("Card", {{"QM7_mcu.bin", "Mcu", "1", "Refurbish"},
                              {"QM7_mmc.bin", "MemoryCardContent", "2", "Refurbish"}});
        // No file at all: the flasher's own list is empty.
        writePackage("Empty", {});
    }

    void writePackage(const std::string& name, const std::vector<std::vector<std::string>>& files) {
        writeFile(dir_.file(name + ".vpl"), packingList(name + "_config.xml"));
        writeFile(dir_.file(name + "_config.xml"), configuration(files));
    }
};

// The last attempt fails and the step closes the connection; the Finish of
// its error exit then fails for want of a connection. The flash's own
// failure is what the console, the log and the run report give.
TEST_F(FlashOutcome, FailedFlashIsReportedThoughTheFinishAfterItFails) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
    };
    for (const Case& c : {Case{"one attempt", {"-ss"}}, Case{"two attempts", {"-ss", "-r", "2"}}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"-pr", dir_.file("report.jsonl")});
        DeleteFileA(dir_.file("report.jsonl").c_str());
        RunResult result =
            run({"A.vpl", "B.vpl"}, options, "fail.IFlasher.Flash = 0x80004005 Flash broke\n");
        ASSERT_EQ(result.exitCode, 0u) << result.output;

        const std::size_t close = find("IConnection.Close()");
        ASSERT_LT(close, journal_.size());
        EXPECT_EQ(journalAt(find("IFlasher.Finish(", close)), "IFlasher.Finish() -> 0x80004005");
        EXPECT_TRUE(logHas("A (1/2) : Flash broke (0x80004005)")) << logContent_;
        EXPECT_TRUE(logHas("A (1/2) : " + kFinishFailed +
                           "The connection to the product is not open (0x80004005)"))
            << logContent_;
        EXPECT_TRUE(contains(result.output, "Flash broke (0x80004005)")) << result.output;
        EXPECT_FALSE(contains(result.output, "not open")) << result.output;
        EXPECT_TRUE(contains(readFile(dir_.file("report.jsonl")),
                             "\"error_text\":\"Flash broke (0x80004005)\""));
        // B fails the same way on the connection opened again.
        EXPECT_TRUE(logHas("B (2/2) : Flash broke (0x80004005)")) << logContent_;
    }
}

// Closing the connection after the last attempt is a clean-up too: when it
// fails, the flash's failure stays the one shown, and the log says so.
TEST_F(FlashOutcome, FailedCloseAfterTheLastAttemptIsLoggedOnItsOwnLine) {
    RunResult result = run({"A.vpl"}, {"-ss"},
                           "fail.IFlasher.Flash = 0x80004005 Flash broke\n"
                           "fail.IConnection.Close.1 = 0x80070015 Close broke\n");
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, "A (1/1) : Flash broke (0x80004005)")) << result.output;
    EXPECT_FALSE(contains(result.output, "Close broke")) << result.output;
    EXPECT_TRUE(logHas("A (1/1) : Closing the connection after the failure failed: Close broke "
                       "(0x80070015)"))
        << logContent_;
}

// Data items that fail end the step with the settings failure; the Finish
// made before it is a clean-up, and its own failure is only logged: the
// console, the report and the exit code under -a give the settings failure.
TEST_F(FlashOutcome, FailedSettingsAreReportedThoughTheFinishAfterThemFails) {
    const std::string profile = "setting.Profiles = 3 0x80004005 Write error\n"
                                "fail.IFlasher.Finish = 0x80070015 Finish broke\n";
    const std::string settingsFailed = "Settings failed. See logfile for details.";
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "with -a" : "without -a");
        std::vector<std::string> options = {"-sf", "-pr", dir_.file("report.jsonl")};
        if (abort)
            options.push_back("-a");
        DeleteFileA(dir_.file("report.jsonl").c_str());
        RunResult result = run({"A.vpl", "B.vpl"}, options, profile);
        EXPECT_EQ(result.exitCode, abort ? 5u : 0u) << result.output;
        EXPECT_EQ(journalAt(find("IFlasher.Finish(")), "IFlasher.Finish() -> 0x80070015");
        EXPECT_TRUE(logHas("A (1/2) : " + settingsFailed)) << logContent_;
        EXPECT_TRUE(logHas("A (1/2) : " + kFinishFailed + "Finish broke (0x80070015)"))
            << logContent_;
        EXPECT_TRUE(contains(result.output, "A (1/2) : " + settingsFailed)) << result.output;
        EXPECT_FALSE(contains(result.output, "Finish broke")) << result.output;
        const std::string report = readFile(dir_.file("report.jsonl"));
        EXPECT_TRUE(contains(report, "\"error_text\":\"" + settingsFailed + "\"")) << report;
        if (abort) {
            EXPECT_TRUE(contains(result.output, "ERROR: Data item(s) failed.")) << result.output;
        } else {
            EXPECT_TRUE(contains(result.output, "Failed : 2")) << result.output;
        }
    }
}

// With -smcu the step builds the flasher's list itself; when no file is left
// in it, the variant fails instead of flashing nothing, and -check reports
// the package alike. Without -smcu the flasher's own list is asked: a
// package whose configuration lists no file fails alike, with a code of its
// own. The Product API answers a query that selects nothing with an empty
// list here.
TEST_F(FlashOutcome, NothingToFlashFailsTheVariant) {
    const std::string emptyLists = "empty_node_lists = true\n";
    struct Case {
        const char* package;
        std::vector<std::string> options;
        unsigned long exitCode;
        const std::string* shown; // the "Nothing to flash" line that fails the variant; none
        std::size_t flashes;
    };
    const std::string* const left = &kNothingToFlash;
    const std::string* const empty = &kEmptyFlashList;
    const Case cases[] = {
        {"Main", {"-smcu", "-ss"}, 0, left, 0},
        {"Card", {"-smcu", "-smmc", "-ss"}, 0, left, 0},
        {"Main", {"-smcu", "-ss", "-a"}, 48, left, 0},
        {"Main", {"-smcu", "-check"}, 48, left, 0},
        {"Card", {"-smcu", "-smmc", "-check"}, 48, left, 0},
        {"Empty", {"-ss"}, 0, empty, 0},
        {"Empty", {}, 0, empty, 0},
        {"Empty", {"-ss", "-r", "3"}, 0, empty, 0},
        {"Empty", {"-ss", "-a"}, 50, empty, 0},
        {"Empty", {"-check"}, 50, empty, 0},
        {"Empty", {"-smcu", "-ss"}, 0, left, 0},
        // Something left to flash, or no flash at all: no such failure.
        {"Card", {"-smcu", "-ss"}, 0, nullptr, 1},
        {"Card", {"-smcu", "-check"}, 0, nullptr, 0},
        {"Main", {"-smcu", "-sf"}, 0, nullptr, 0},
        {"Main", {"-ss"}, 0, nullptr, 1},
        {"Empty", {"-sf"}, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        std::string options;
        for (const auto& o : c.options)
            options += o + " ";
        SCOPED_TRACE(std::string(c.package) + " " + options);
        RunResult result = run({std::string(c.package) + ".vpl"}, c.options, emptyLists);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        const std::string label = std::string(c.package) + " (1/1) : ";
        for (const std::string* text : {left, empty})
            EXPECT_EQ(logHas(label + *text), c.shown == text) << logContent_;
        EXPECT_EQ(logHas(label + "done."), !c.shown) << logContent_;
        EXPECT_EQ(count("IFlasher.Flash("), c.flashes);
        if (c.shown && c.exitCode == 0) {
            EXPECT_TRUE(contains(result.output, "Failed : 1")) << result.output;
        }
        if (c.exitCode != 0 && !contains(options, "-check")) {
            EXPECT_TRUE(contains(result.output, "\r\nERROR: Nothing to flash")) << result.output;
        }
    }
}

} // namespace
} // namespace quarn::e2e
