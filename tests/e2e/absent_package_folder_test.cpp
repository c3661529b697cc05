// A Product API that gives an absent (null) text for the loaded package's
// folder: every name in the package would be a bare name, read from the
// working folder (which holds the samples here, so a run would go on with
// them), or "\NAME" at the drive's root for a refurbish file. The variant
// fails naming the cause before any of its files is read or handed on.

#include "SampleBatch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

const std::string kNoFolder = "null_text.IPackageContents.Folder = true\n";
const std::string kShown =
    "The Product API gives no folder for the package: its files cannot be found.";

class AbsentPackageFolder : public SampleBatch {
  protected:
    void SetUp() override {
        SampleBatch::SetUp();
        CopyFileA((samplesFolder() + "..\\rd_certificate.bin").c_str(),
                  dir_.file("rd_certificate.bin").c_str(), FALSE);
    }
};

TEST_F(AbsentPackageFolder, FailsTheVariantBeforeAnyFileIsReadOrHandedOn) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        unsigned long exitCode;
        std::string shown; // after the variant's label, or the entry point's report
        std::vector<std::string> neverCalled;
    };
    const std::string report = dir_.file("report.jsonl");
    const std::vector<std::string> steps = {"IFlashServices.Flasher(", "ISecurity.",
                                            "ISprGenerator."};
    const Case cases[] = {
        {"default steps", {}, 0, "A (1/1) : " + kShown, steps},
        {"-smcu", {"-smcu"}, 0, "A (1/1) : " + kShown, {"IFlashFileList.AddFile(", "IFlasher."}},
        {"-siml",
         {"-siml", "-prdc", dir_.file("rd_certificate.bin")},
         0,
         "A (1/1) : " + kShown,
         {"ICertificates.", "ISecurity.WriteSimLock(", "IFlasher."}},
        {"-a",
         {"-a"},
         51,
         "\r\nERROR: The Product API gives no folder for a variant package.",
         steps},
        {"the package check", {"-check"}, 51, "A (1/1) : " + kShown, {}},
        {"the package check with -pr", {"-check", "-pr", report}, 51, "A (1/1) : " + kShown, {}},
        {"with -pr", {"-pr", report}, 0, "A (1/1) : " + kShown, steps},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(report.c_str());
        const RunResult result = run({"A.vpl"}, c.options, kNoFolder);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE(contains(result.output, c.shown)) << result.output;
        EXPECT_FALSE(logHas("A (1/1) : done.")) << logContent_;
        if (c.exitCode == 0) {
            EXPECT_TRUE(contains(result.output, "Failed : 1")) << result.output;
        }
        for (const std::string& call : c.neverCalled)
            EXPECT_EQ(count(call), 0u) << call << "\n" << journalText_;
        if (fileExists(report)) {
            // Nothing of the package's content is read for the report either.
            const std::string records = readFile(report);
            EXPECT_TRUE(contains(records, "\"error_text\":\"" + kShown + "\"")) << records;
            EXPECT_FALSE(contains(records, "configuration_sha256")) << records;
            EXPECT_FALSE(contains(records, "flash_file_count")) << records;
        }
    }
}

} // namespace
} // namespace quarn::e2e
