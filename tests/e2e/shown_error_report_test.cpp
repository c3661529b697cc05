// The run report tells a failed variant with the very line that the operator
// was shown for it: for every failure whose error line stands on the
// variant's status line, the record's error text is that line.

#include "QuarnFixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <windows.h>

#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

using Json = nlohmann::json;

// The last text drawn after `label` on the console. Through a pipe every
// draw of the status line comes out as blanks, the label and the text; the
// next draw starts with blanks again, a line ends with CR LF.
std::string lastDrawnAfter(const std::string& output, const std::string& label) {
    const std::size_t at = output.rfind(" " + label);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + 1 + label.size();
    std::size_t end = output.find_first_of("\r\n", start);
    end = std::min(end, output.find("  ", start));
    return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The variant record of a report of one package.
Json variantRecord(const std::string& reportPath) {
    for (const std::string& line : lines(readFile(reportPath))) {
        Json record = Json::parse(line);
        if (record["record"] == "variant")
            return record;
    }
    return Json::object();
}

// A copy of the QM7 sample (A) and a package whose refurbish list holds only
// its main image (Main), with the samples and the R&D certificate beside them.
class ShownErrorReport : public QuarnFixture {
  protected:
    void SetUp() override {
        copyFolder(samplesFolder(), dir_.path());
        CopyFileA((samplesFolder() + "..\\rd_certificate.bin").c_str(),
                  dir_.file("rd_certificate.bin").c_str(), FALSE);
        copyQm7SampleAs(dir_, {"A"});
        writeFile(dir_.file("Main.vpl"),
                  "<?xml version=\"1.0\"?>\n<VariantPackingList><ConfigurationFile>Main_config.xml"
                  "</ConfigurationFile><Variant><SwVersion>V 1</SwVersion><FileList><File><Name>"
                  "QM7_simlock.bin</Name><FileSubType>SimLock</FileSubType></File></FileList>"
                  "</Variant></VariantPackingList>\n");
        writeFile(dir_.file("Main_config.xml"),
                  "<?xml version=\"1.0\"?>\n<VariantConfiguration><Variant><FileList><File><Name>"
                  "QM7_mcu.bin</Name><FileIndex>1</FileIndex><FileSubType>Mcu</FileSubType>"
                  "<Extract>false</Extract><Parameters></Parameters><UseCases><UseCase>Refurbish"
                  "</UseCase></UseCases></File></FileList><Settings></Settings></Variant>"
                  "</VariantConfiguration>\n");
    }

    RunResult run(const std::string& package, const std::vector<std::string>& options,
                  const std::string& profile) {
        DeleteFileA(reportFile().c_str());
        removeLogs();
        RunSetup setup;
        setup.arguments = {
            "-vf", writePackageList(dir_, {package + ".vpl"}), "-pl", dir_.path(), "-pr", reportFile()};
        setup.arguments.insert(setup.arguments.end(), options.begin(), options.end());
        setup.environment = simulatorEnvironment(dir_, profile);
        return runAndRead(setup);
    }

    std::string reportFile() const { return dir_.file("report.jsonl"); }
};

TEST_F(ShownErrorReport, VariantErrorTextIsTheErrorLineShown) {
    struct Case {
        const char* what;
        std::string package;
        std::vector<std::string> options;
        std::string profile;
        std::string shown; // the variant's error line
    };
    const Case cases[] = {
        {"a failed setting",
         "A",
         {"-sf", "-sv"},
         "setting.Bookmarks = 3 0x80004005 Write error\n",
         "Settings failed. See logfile for details."},
        {"a failed verification item of the SPR",
         "A",
         {"-sf", "-ss"},
         "verification.SimLockVerifier = 4 0x80004005 No SIM lock\n",
         "SPR generation failed. See logfile for details."},
        {"an SPR file name that names no plain file",
         "A",
         {"-sf", "-ss"},
         "product_type = RM\\1\n",
         "SPR file name is not a valid file name: RM\\1_004401ABCDEF012.spr"},
        {"a package that does not load",
         "A",
         {"-sf", "-ss", "-sv"},
         "fail.IVariantPackageLoader.Load = 0x80004005 Load broke\n",
         "Load broke (0x80004005)"},
        {"nothing left to flash",
         "Main",
         {"-smcu", "-ss", "-sv"},
         "empty_node_lists = true\n",
         "Nothing to flash: no file of the package is left in the list of flashing files."},
        {"a flash failing on its only attempt",
         "A",
         {"-ss", "-sv"},
         "fail.IFlasher.Flash = 0x80004005 Flash broke\n",
         "Flash broke (0x80004005)"},
        {"a SIM lock refused for want of a certificate",
         "A",
         {"-siml", "-sf", "-ss", "-sv"},
         "",
         "Failed to write SIM lock."},
        {"a certificate the phone refuses",
         "A",
         {"-siml", "-prdc", "rd_certificate.bin", "-sf", "-ss", "-sv"},
         "fail.ICertificates.Write = 0x80004005 Write refused\n",
         "Write refused (0x80004005)"},
        {"a SIM lock file the phone refuses",
         "A",
         {"-siml", "-sf", "-ss", "-sv"},
         "certified = 1\nfail.ISecurity.WriteSimLock = 0x80004005 Lock refused\n",
         "Lock refused (0x80004005)"},
        {"a phone that does not come online",
         "A",
         {"-sf", "-ss", "-sv"},
         "fail.IProductMode.WaitForOnline = 0x80004005 Timeout\n",
         "Error in method WaitForOnline. Please refer to Product API log file for details."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string label = c.package + " (1/1) : ";
        RunResult result = run(c.package, c.options, c.profile);
        const std::string shown = lastDrawnAfter(result.output, label);
        EXPECT_EQ(shown, c.shown) << result.output;
        EXPECT_TRUE(logHas(label + c.shown)) << logContent_;
        const Json variant = variantRecord(reportFile());
        EXPECT_EQ(variant.value("result", ""), "failed") << variant;
        EXPECT_EQ(variant.value("error_text", ""), shown) << variant;
    }
}

} // namespace
} // namespace quarn::e2e
