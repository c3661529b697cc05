// SPR generation as a user meets it: the file name in the output folder, the
// generated compound file and its certification status, the online waits
// around the generation, and the failures that fail a variant.

#include "QuarnFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <msxml2.h>
#include <objbase.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

constexpr const char* kStatusStream = "RdCertificationVerifier_v2.xml";
constexpr const char* kDefaultProfile = "product_type = KV-31\nproduct_id = AB12\n";

// The settings document of the status stream, or a marker when it cannot be read.
std::string readStream(const std::string& file, const std::string& name) {
    const std::wstring path(file.begin(), file.end());
    IStorage* storage = nullptr;
    if (FAILED(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                              &storage)))
        return "<no storage>";
    const std::wstring wideName(name.begin(), name.end());
    IStream* stream = nullptr;
    std::string content = "<no stream>";
    if (SUCCEEDED(storage->OpenStream(wideName.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                      0, &stream))) {
        content.clear();
        char buffer[512];
        ULONG got = 0;
        while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0)
            content.append(buffer, got);
        stream->Release();
    }
    storage->Release();
    return content;
}

// The text of the node at `xpath`, or a marker when the document does not
// parse or lacks the node.
std::string nodeText(const std::string& xml, const wchar_t* xpath) {
    static const CLSID domDocument40 = {
        0x88D969C0, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
    static const IID domDocument2 = {
        0x2933BF95, 0x7B36, 0x11d2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
    IXMLDOMDocument2* document = nullptr;
    if (FAILED(CoCreateInstance(domDocument40, nullptr, CLSCTX_INPROC_SERVER, domDocument2,
                                reinterpret_cast<void**>(&document))))
        return "<no parser>";
    std::string result = "<does not parse>";
    const std::wstring wide(xml.begin(), xml.end());
    BSTR text = SysAllocString(wide.c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (document->loadXML(text, &loaded) == S_OK && loaded == VARIANT_TRUE) {
        result = "<no node>";
        BSTR query = SysAllocString(xpath);
        IXMLDOMNode* node = nullptr;
        if (document->selectSingleNode(query, &node) == S_OK && node) {
            BSTR value = nullptr;
            node->get_text(&value);
            const std::wstring w(value ? value : L"");
            result.assign(w.begin(), w.end());
            SysFreeString(value);
            node->Release();
        }
        SysFreeString(query);
    }
    SysFreeString(text);
    document->Release();
    return result;
}

std::string certificationStatus(const std::string& sprFile) {
    return nodeText(readStream(sprFile, kStatusStream),
                    L"/SettingsData/RdCertificationVerifier/RdCertificationStatus");
}

// One variant package with its configuration and main image, an output
// folder, and a run of quarn against the simulated phone with a journal.
class SprRun : public QuarnFixture {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        out_ = dir_.path() + "out\\";
        ASSERT_TRUE(CreateDirectoryA(out_.c_str(), nullptr));
        writeFile(dir_.file("Variant1.vpl"),
                  "<?xml version=\"1.0\"?>\r\n<VariantPackingList>"
                  "<ConfigurationFile>Variant1_config.xml</ConfigurationFile>"
                  "<Variant><SwVersion>V 3.10</SwVersion></Variant></VariantPackingList>\r\n");
        writeFile(dir_.file("Variant1_config.xml"),
                  "<?xml version=\"1.0\"?>\r\n<VariantConfiguration><Variant><FileList>"
                  "<File><FileIndex>1</FileIndex><Name>main.img</Name>"
                  "<UseCases><UseCase>Refurbish</UseCase></UseCases></File>"
                  "</FileList></Variant></VariantConfiguration>\r\n");
        writeFile(dir_.file("main.img"), "\xB2\x01\x02");
    }
    void TearDown() override { CoUninitialize(); }

    RunResult run(const std::string& profile, std::vector<std::string> extra = {}) {
        removeLogs();
        RunSetup setup;
        setup.arguments = {"-v", dir_.file("Variant1.vpl"), "-po", out_, "-pl", dir_.path(), "-sf",
                           "-ss"};
        setup.arguments.insert(setup.arguments.end(), extra.begin(), extra.end());
        setup.environment = simulatorEnvironment(dir_, profile);
        return runAndRead(setup);
    }

    std::size_t countFrom(const std::string& operation, std::size_t from) const {
        return static_cast<std::size_t>(
            std::count_if(journal_.begin() + static_cast<std::ptrdiff_t>(from), journal_.end(),
                          [&](const std::string& line) { return line.starts_with(operation); }));
    }
    std::vector<std::string> outputFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string out_;
};

const std::string kWait = "IProductMode.WaitForOnline(";
const std::string kCreate = "ISprGenerator.CreateDataItems(";
const std::string kGenerate = "ISprGenerator.Generate(";
const std::string kOpenStorage = "IStorageAccess.OpenStorage(";
const std::string kLabel = "Variant1 (1/1) : ";

TEST_F(SprRun, WithoutCertificateFileGeneratesAndClearsTheStatus) {
    // A status text longer than "False": the shorter document must not
    // leave a tail of the old one behind.
    RunResult result =
        run(std::string(kDefaultProfile) + "spr_rd_status = CertifiedForResearchAndDevelopment\n");
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, kLabel + "Generating SPR")) << result.output;
    EXPECT_TRUE(contains(result.output, kLabel + "SPR file generated.")) << result.output;
    EXPECT_TRUE(contains(result.output, "Failed : 0")) << result.output;

    const std::string spr = out_ + "KV31_AB12.spr";
    EXPECT_EQ(outputFiles(), std::vector<std::string>{"KV31_AB12.spr"});
    EXPECT_EQ(certificationStatus(spr), "False") << readStream(spr, kStatusStream);

    // The wait, the generation with its profile, the edit of that file, the wait again.
    const std::size_t create = find(kCreate);
    ASSERT_LT(create, journal_.size());
    EXPECT_EQ(journalAt(create),
              "ISprGenerator.CreateDataItems(1, 0, \"SimpleProductVerification\")");
    EXPECT_GT(create, find(kWait)) << "no online wait before generating";
    const std::size_t generate = find(kGenerate, create);
    ASSERT_LT(generate, journal_.size());
    EXPECT_TRUE(journalAt(generate).starts_with(kGenerate + "\"" + spr + "\""))
        << journalAt(generate);
    const std::size_t open = find(kOpenStorage, generate);
    ASSERT_LT(open, journal_.size());
    EXPECT_EQ(journalAt(open), kOpenStorage + "\"" + spr + "\", 2)");
    EXPECT_LT(find(kWait, open), find("IProductMode.SetMode(", open))
        << "no online wait after generating";
}

TEST_F(SprRun, WithCertificateFileLeavesTheStatusAlone) {
    writeFile(dir_.file("rd.cert"), "certificate");
    RunResult result = run(std::string(kDefaultProfile) + "spr_rd_status = True\n",
                           {"-prdc", dir_.file("rd.cert")});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, kLabel + "SPR file generated.")) << result.output;
    EXPECT_EQ(certificationStatus(out_ + "KV31_AB12.spr"), "True");
    EXPECT_FALSE(journalHas(kOpenStorage));
}

TEST_F(SprRun, FileNameFromTypeIdAndVersion) {
    struct Case {
        const char* profile;
        std::vector<std::string> options;
        const char* expected;
    } cases[] = {
        {"product_type = KV-31\nproduct_id = AB12\n", {"-swvpl"}, "KV31_AB12_V 3.10.spr"},
        {"product_type = ---\nproduct_id = AB12\n", {}, "_AB12.spr"},
    };
    for (const Case& c : cases) {
        RunResult result = run(c.profile, c.options);
        EXPECT_EQ(result.exitCode, 0u) << result.output;
        EXPECT_EQ(outputFiles(), std::vector<std::string>{c.expected}) << result.output;
        std::filesystem::remove(out_ + c.expected);
    }
}

TEST_F(SprRun, SkipStillReadsTheProductLabel) {
    RunResult result = run(kDefaultProfile, {"-sv"});
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(journalHas("IProductLabel.ProductId("));
    EXPECT_TRUE(journalHas("IProductLabel.ProductType("));
    EXPECT_FALSE(journalHas("IProduct.VerificationServices("));
    EXPECT_FALSE(contains(result.output, "Generating SPR"));
    EXPECT_TRUE(outputFiles().empty());

    // A phone that cannot tell its label fails the variant all the same.
    result = run(std::string(kDefaultProfile) +
                     "fail.IProductLabel.ProductId = 0x80004005 Label unreadable\n",
                 {"-sv"});
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, "Label unreadable (0x80004005)")) << result.output;
    EXPECT_TRUE(contains(result.output, "Failed : 1")) << result.output;
}

// A failed verification item (the last one too) fails the variant and keeps
// the file, which records it; a failed certification-status edit fails it and
// removes the file, which would still claim the R&D certification.
TEST_F(SprRun, FailedStepFailsTheVariant) {
    struct Case {
        const char* name;
        const char* profileLine;
        std::vector<std::string> shown;
        bool fileKept;
    };
    const std::string generationFailed = kLabel + "SPR generation failed. See logfile for details.";
    const Case cases[] = {
        {"verification item",
         "verification.SwVersionVerifier = 3 0x80004005 Version mismatch\n",
         {generationFailed},
         true},
        {"last verification item",
         "verification.SimLockVerifier = 3 0x80004005 No SIM lock\n",
         {generationFailed},
         true},
        {"certification edit",
         "fail.IStorageAccess.OpenStorage = 0x80030020 Storage locked\n",
         {kLabel + "RdCertificationVerifier modification failed.", "Storage locked (0x80030020)"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult result = run(std::string(kDefaultProfile) + c.profileLine);
        EXPECT_EQ(result.exitCode, 0u) << result.output;
        for (const std::string& text : c.shown)
            EXPECT_TRUE(contains(result.output, text)) << result.output;
        EXPECT_FALSE(contains(result.output, "SPR file generated.")) << result.output;
        EXPECT_TRUE(contains(result.output, "Failed : 1")) << result.output;
        const std::size_t generate = find(kGenerate);
        EXPECT_LT(generate, journal_.size());
        if (c.fileKept) {
            EXPECT_EQ(outputFiles(), std::vector<std::string>{"KV31_AB12.spr"});
            EXPECT_FALSE(journalHas(kOpenStorage));
            EXPECT_EQ(countFrom(kWait, std::min(generate, journal_.size())), 0u)
                << "online wait after a failed verification";
        } else {
            EXPECT_TRUE(outputFiles().empty());
            const std::string removed = kLabel +
                                        "The SPR step did not complete: SPR file removed (" + out_ +
                                        "KV31_AB12.spr).";
            EXPECT_TRUE(contains(logContent_, removed)) << logContent_;
        }
        std::filesystem::remove(out_ + "KV31_AB12.spr");
    }

    // Under -a the data item code ends the run.
    RunResult result = run(std::string(kDefaultProfile) +
                               "verification.SwVersionVerifier = 3 0x80004005 Version mismatch\n",
                           {"-a"});
    EXPECT_EQ(result.exitCode, 5u) << result.output;
}

TEST_F(SprRun, FailedOnlineWaitAroundGenerationFailsTheVariant) {
    // Count the waits before the generation in a healthy run, then fail the
    // one before and the one after it.
    RunResult healthy = run(kDefaultProfile);
    ASSERT_EQ(healthy.exitCode, 0u) << healthy.output;
    const std::size_t create = find(kCreate);
    ASSERT_LT(create, journal_.size());
    const long before = static_cast<long>(
        std::count_if(journal_.begin(), journal_.begin() + static_cast<std::ptrdiff_t>(create),
                      [](const std::string& line) { return line.starts_with(kWait); }));
    ASSERT_GE(before, 1);
    std::filesystem::remove(out_ + "KV31_AB12.spr");

    const std::string waitError =
        kLabel + "Error in method WaitForOnline. Please refer to Product API log file for details.";
    struct Case {
        long call;
        bool generated;
    } cases[] = {{before, false}, {before + 1, true}};
    for (const Case& c : cases) {
        RunResult result = run(std::string(kDefaultProfile) + "fail.IProductMode.WaitForOnline." +
                               std::to_string(c.call) + " = 0x80004005 Offline\n");
        EXPECT_EQ(result.exitCode, 0u) << result.output;
        EXPECT_TRUE(contains(result.output, waitError)) << result.output;
        EXPECT_TRUE(contains(result.output, "Failed : 1")) << result.output;
        EXPECT_EQ(contains(result.output, kLabel + "Generating SPR"), c.generated) << c.call;
        EXPECT_EQ(contains(result.output, "SPR file generated."), c.generated) << c.call;
        EXPECT_EQ(journalHas(kGenerate), c.generated) << c.call;
        EXPECT_EQ(outputFiles().size(), c.generated ? 1u : 0u) << c.call;
        std::filesystem::remove(out_ + "KV31_AB12.spr");
    }
}

// The product id comes from the phone: a name made from it must stay a plain
// file in the output folder.
TEST_F(SprRun, UnsafeProductIdFailsTheVariantAndWritesNothing) {
    struct Case {
        const char* productId;
        const char* shownName;
    } cases[] = {
        {"x\\..\\..\\evil", "KV31_x\\..\\..\\evil.spr"},
        {"C:evil", "KV31_C:evil.spr"},
        {"a/b", "KV31_a/b.spr"},
    };
    for (const Case& c : cases) {
        RunResult result =
            run(std::string("product_type = KV-31\nproduct_id = ") + c.productId + "\n");
        EXPECT_EQ(result.exitCode, 0u) << result.output;
        EXPECT_TRUE(contains(result.output,
                             kLabel + "SPR file name is not a valid file name: " + c.shownName))
            << result.output;
        EXPECT_TRUE(contains(result.output, "Failed : 1")) << result.output;
        EXPECT_FALSE(journalHas(kGenerate)) << c.productId;
        EXPECT_TRUE(outputFiles().empty()) << c.productId;
    }
    EXPECT_FALSE(fileExists(dir_.file("evil.spr")));

    // Under -a the run ends with the variant's own code.
    RunResult aborted = run("product_type = KV-31\nproduct_id = ..\\evil\n", {"-a"});
    EXPECT_EQ(aborted.exitCode, 36u) << aborted.output;
}

// A phone whose label texts come absent (a null text, not an empty one)
// would give every phone the same SPR file name ("_.spr" without both): the
// variant fails before the name is made, and nothing is generated. With -sv
// no name is needed, and the package passes.
TEST_F(SprRun, AbsentLabelTextFailsTheVariantBeforeTheName) {
    struct Case {
        const char* profile;
        std::vector<std::string> options;
        unsigned long exitCode;
        const char* shown; // after the label; none: the package is done
    } cases[] = {
        {"null_text.IProductLabel.ProductType = true\n",
         {},
         0,
         "SPR file name cannot be made: the phone gives no product type."},
        {"null_text.IProductLabel.ProductId = true\n",
         {},
         0,
         "SPR file name cannot be made: the phone gives no product id."},
        {"null_text.IProductLabel.ProductType = true\nnull_text.IProductLabel.ProductId = true\n",
         {},
         0,
         "SPR file name cannot be made: the phone gives no product type and no product id."},
        {"null_text.IProductLabel.ProductId = true\n",
         {"-a"},
         36,
         "SPR file name cannot be made: the phone gives no product id."},
        {"null_text.IProductLabel.ProductId = true\n", {"-sv"}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.options.empty() ? "" : c.options.front()));
        RunResult result = run(std::string(kDefaultProfile) + c.profile, c.options);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        if (c.shown) {
            EXPECT_TRUE(contains(result.output, kLabel + c.shown)) << result.output;
            EXPECT_TRUE(logHas(kLabel + c.shown)) << logContent_;
        } else {
            EXPECT_TRUE(logHas(kLabel + "done.")) << logContent_;
        }
        if (c.exitCode == 0 && c.shown) {
            EXPECT_TRUE(contains(result.output, "Failed : 1")) << result.output;
        }
        EXPECT_FALSE(journalHas(kGenerate));
        EXPECT_TRUE(outputFiles().empty()) << result.output;
        for (const auto& name : outputFiles())
            std::filesystem::remove(out_ + name);
    }
}

// An SPR step that does not complete removes only what it wrote: the file
// that was there before it, an earlier run's or an earlier package's of
// the same phone (whose record names it), is put back as it was, and a
// generation that failed before writing leaves it untouched.
TEST_F(SprRun, AnUnfinishedStepPutsBackTheFileThatWasThere) {
    CopyFileA(dir_.file("Variant1.vpl").c_str(), dir_.file("Variant2.vpl").c_str(), FALSE);
    const std::string spr = out_ + "KV31_AB12.spr";
    const std::string held = dir_.file("held.txt");
    const std::string earlierRun = "the SPR file of an earlier run";
    struct Case {
        const char* name;
        bool earlierRunsFile; // else package 1 writes it
        std::string profile;
        std::string logged; // after the label of the package that failed
    };
    const std::string putBack =
        "The SPR step did not complete: the SPR file that was there before it is put back (" + spr +
        ").";
    const Case cases[] = {
        {"an earlier run's file, the edit failing", true,
         "fail.IStorageAccess.OpenStorage = 0x80030020 Storage locked\n", putBack},
        {"an earlier package's file, the edit failing", false,
         "fail.IStorageAccess.OpenStorage.2 = 0x80030020 Storage locked\n", putBack},
        {"an earlier package's file, the generation failing before it wrote", false,
         "fail.ISprGenerator.Generate.2 = 0x80004005 No room\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(spr);
        if (c.earlierRunsFile)
            writeFile(spr, earlierRun);
        const auto timeBefore = c.earlierRunsFile ? std::filesystem::last_write_time(spr)
                                                  : std::filesystem::file_time_type{};
        std::string before = c.earlierRunsFile ? earlierRun : "";
        removeLogs();
        RunSetup setup;
        // An earlier run's file meets the one package; an earlier package's
        // the second of two.
        setup.arguments = {"-v",  dir_.file(c.earlierRunsFile ? "Variant1.vpl" : "Variant*.vpl"),
                           "-po", out_,
                           "-pl", dir_.path(),
                           "-sf", "-ss"};
        // The file of the first package, as its step left it, read while the
        // second package's generation is held.
        setup.environment = simulatorEnvironment(
            dir_, std::string(kDefaultProfile) + c.profile +
                      (c.earlierRunsFile ? "" : "hold.ISprGenerator.Generate.2 = " + held + "\n"));
        bool read = c.earlierRunsFile;
        if (!c.earlierRunsFile)
            setup.whileRunning = [&](unsigned long) {
                read = waitForFile(held, 60000);
                before = readFile(spr);
                DeleteFileA(held.c_str());
            };
        const RunResult result = runAndRead(setup);
        ASSERT_TRUE(read) << result.output;
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(result.exitCode, 0u) << result.output;
        EXPECT_TRUE(contains(result.output, "Failed : 1")) << result.output;
        EXPECT_EQ(readFile(spr), before);
        if (c.earlierRunsFile) {
            std::error_code noFile;
            EXPECT_EQ(std::filesystem::last_write_time(spr, noFile), timeBefore);
        }
        const std::string label = c.earlierRunsFile ? kLabel : "Variant2 (2/2) : ";
        if (!c.logged.empty()) {
            EXPECT_TRUE(contains(logContent_, label + c.logged)) << logContent_;
        }
        EXPECT_FALSE(contains(logContent_, "SPR file removed")) << logContent_;
    }
}

} // namespace
} // namespace quarn::e2e
