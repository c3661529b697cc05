// The package check (-check) as a user meets it: broken packages found with
// the right line and code, the samples passing, and no phone touched.

#include "QuarnFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

// Replaces the first occurrence of `from` in a file.
void replaceInFile(const std::string& path, const std::string& from, const std::string& to) {
    std::string content = readFile(path);
    const std::size_t at = content.find(from);
    // When the text is not found, the assertion leaves this helper only: the file stays as it was,
    // and the calling test goes on, already marked as failed.
    ASSERT_NE(at, std::string::npos) << from;
    writeFile(path, content.replace(at, from.size(), to));
}

// A private copy of the sample packages (KALO first, QM7 second), checked
// from their folder with the log there.
class PackageCheck : public QuarnFixture {
  protected:
    // Google Test calls this once before each test body, so a test that breaks several files in
    // turn has to copy the samples again by itself.
    void SetUp() override { copyFolder(samplesFolder(), dir_.path()); }

    // Runs -check over the whole folder after removing what an earlier run left, because several
    // tests call it more than once. The tests then judge the result, `log_` and `journal_` of this
    // one run.
    RunResult check(std::vector<std::string> options = {},
                    std::map<std::string, std::string> environment = {}) {
        removeLogs();
        // One test expects no list at all and another compares its whole content, so a list left
        // over from an earlier run would mislead both.
        DeleteFileA(listFile().c_str());
        RunSetup setup;
        // The wildcard has to match both packages: the labels `kKalo` and `kQm7` contain the
        // position and the total.
        setup.arguments = {"-v", dir_.file("*.vpl"), "-check"};
        setup.arguments.insert(setup.arguments.end(), options.begin(), options.end());
        setup.environment = std::move(environment);
        // Set after the caller's map is moved in, so these two entries win over the caller's,
        // while others such as QUARN_SIMLOCK_KEY_FILE are kept.
        setup.environment["PRODUCTAPI_SIM_PROFILE"] = "";
        setup.environment["PRODUCTAPI_SIM_JOURNAL"] = journalFile_;
        return runAndRead(setup);
    }
    // Holds the full path of a failed package, ended by CRLF. When all packages pass, the file
    // must not exist.
    std::string listFile() const { return dir_.file("quarn_ListOfFailedVariants_00.txt"); }
    std::string keyFile() const { return testDataFolder() + "simlock\\test-key.pkcs8.b64"; }

    // Nothing that needs a phone: no connection, no flasher, no phone state.
    void expectNoPhoneUsed() const {
        // With an empty journal the loop below would pass without having looked at anything.
        ASSERT_FALSE(journal_.empty());
        // A line counts by how it starts, so an interface name inside a call's arguments does no
        // harm. Calls such as IVariantPackageLoader.Load are allowed; another interface that needs
        // a phone has to be added to this list.
        for (const std::string& line : journal_)
            for (const char* phone : {"IConnection.", "IFlasher.", "IProductMode.", "ISecurity.",
                                      "IMessageChannel.", "IProductInformation.", "IModeControl."})
                EXPECT_FALSE(line.starts_with(phone)) << line;
    }
};

// The labels depend on the samples: a third package, or another order, would change "(1/2)" and
// "(2/2)" and with them nearly all expected lines below.
const std::string kKalo = "KALO_Sample (1/2) : ";
const std::string kQm7 = "QM7_Sample (2/2) : ";

TEST_F(PackageCheck, SamplesPassWithoutAPhone) {
    // -siml and -prdc bring the SIM lock data and the certificate into the check. The certificate
    // lies one folder above the samples, so the private copy does not contain it.
    RunResult result = check({"-siml", "-prdc", samplesFolder() + "..\\rd_certificate.bin"});
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, "Package check only: no phone is used.\r\n"))
        << result.output;
    EXPECT_TRUE(logHas(kKalo + "done.")) << result.output;
    EXPECT_TRUE(logHas(kQm7 + "done.")) << result.output;
    EXPECT_TRUE(contains(result.output, "Successful : 2    Failed : 0    Failure rate : 0.00%"));
    EXPECT_FALSE(fileExists(listFile()));
    expectNoPhoneUsed();
    // Both packages were loaded, as a run loads them.
    EXPECT_EQ(std::count_if(journal_.begin(), journal_.end(),
                            [](const std::string& l) {
                                return l.starts_with("IVariantPackageLoader.Load(");
                            }),
              2);
}

// Each case breaks one package and leaves the other whole. That shows that the problem is reported
// under the right label and code, and also that the check still reaches the other package.
TEST_F(PackageCheck, FindsEachBrokenPackage) {
    struct Case {
        const char* what;
        // Called inside the loop, after the fresh copy. The lambdas hold references to the fixture
        // and to locals of this test, so they must not outlive it.
        std::function<void()> breakIt;
        std::vector<std::string> options;
        std::string label;   // of the broken package
        std::string message; // empty: the Product API's load failure
        // Not used when `message` is empty: the code is then read from the journal.
        unsigned long exitCode;
        // Last and with a default, so that cases without a key can leave it out. The case that
        // sets it has a readable key that does not fit the file, unlike the case with no key
        // configured.
        bool withKey = false;
    };
    // Full paths, as the list of failed variants must show them; the QM7 path also finds that
    // package's load call in the journal.
    const std::string kalo = dir_.file("KALO_Sample.vpl");
    const std::string qm7 = dir_.file("QM7_Sample.vpl");
    const std::string rpl = dir_.file("KALO_simlock.rpl");
    const std::string data = testDataFolder() + "simlock\\";
    const Case cases[] = {
        {"a missing configuration document",
         [&] { DeleteFileA(dir_.file("QM7_Sample_config.xml").c_str()); },
         {},
         kQm7,
         "",
         0},
        {"a missing flash file",
         [&] { DeleteFileA(dir_.file("QM7_ppm.bin").c_str()); },
         {},
         kQm7,
         "Flash file QM7_ppm.bin is missing or cannot be read.",
         42},
        {"a missing refurbish file with -smcu",
         [&] { DeleteFileA(dir_.file("KALO_content.bin").c_str()); },
         {"-smcu"},
         kKalo,
         "Flash file KALO_content.bin is missing or cannot be read.",
         42},
        {"an unknown generation byte",
         [&] { replaceInFile(dir_.file("QM7_mcu.bin"), "\xB2", "\x5A"); },
         {},
         kQm7,
         "Product generation is unknown: the main image QM7_mcu.bin starts with 0x5A.",
         33},
        {"a SIM lock data file with a bad checksum",
         [&] { replaceInFile(rpl, "CHECKSUM=41406", "CHECKSUM=41407"); },
         {"-siml"},
         kKalo,
         "SIM lock data file KALO_simlock.rpl fails its cyclic redundancy check.",
         31},
        // Judged in the SIM lock step's order: the checksum before the data.
        {"a SIM lock data file without program data, whose checksum fails too",
         [&] {
             // `replaceInFile` changes one occurrence, so each numbered entry needs its own call.
             // Renaming them takes the program data away and also alters the text under the
             // checksum, which gives the file two problems at once.
             for (const char* n : {"1", "2", "3"})
                 replaceInFile(rpl, std::string("PROG_DATA_") + n + "=", "UNUSED_DATA=");
         },
         {"-siml"},
         kKalo,
         "SIM lock data file KALO_simlock.rpl fails its cyclic redundancy check.",
         31},
        {"an enciphered SIM lock data file for another key",
         [&] { CopyFileA((data + "enciphered-other-key.rpl").c_str(), rpl.c_str(), FALSE); },
         {"-siml"},
         kKalo,
         "SIM lock data file KALO_simlock.rpl cannot be deciphered with the private key.",
         43,
         true},
        {"an enciphered SIM lock data file without a key",
         [&] { CopyFileA((data + "enciphered-one-line.rpl").c_str(), rpl.c_str(), FALSE); },
         {"-siml"},
         kKalo,
         "SIM lock data file is enciphered but no private key is configured "
         "(QUARN_SIMLOCK_KEY_FILE is not set).",
         43},
        {"a missing SIM lock data file",
         [&] { DeleteFileA(rpl.c_str()); },
         {"-siml"},
         kKalo,
         "Unable to find file containing SIM lock data (KALO_simlock.rpl).",
         17},
        {"a missing QM7 SIM lock file",
         [&] { DeleteFileA(dir_.file("QM7_simlock.bin").c_str()); },
         {"-siml"},
         kQm7,
         "Unable to find SIM lock file (QM7_simlock.bin).",
         17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy of the samples, broken in one place.
        copyFolder(samplesFolder(), dir_.path());
        // Must come after the copy, which would undo the damage, and before the check.
        c.breakIt();
        std::map<std::string, std::string> environment;
        if (c.withKey)
            environment["QUARN_SIMLOCK_KEY_FILE"] = keyFile();
        RunResult result = check(c.options, environment);

        std::string message = c.message;
        unsigned long exitCode = c.exitCode;
        // Both searches in this branch are fixed to QM7, so a case with an empty message has to
        // break that package.
        if (message.empty()) {
            // The load's own failure, shown with its code as a run shows it.
            auto load = std::find_if(journal_.begin(), journal_.end(), [&](const std::string& l) {
                return l.starts_with("IVariantPackageLoader.Load(\"" + qm7);
            });
            ASSERT_NE(load, journal_.end());
            // The arrow with its spaces is four characters long. For a line ending in " ->
            // 0x80070002", `arrow + 4` starts at "0x80070002", the form shown in the log, and
            // `arrow + 6` starts at "80070002", which is parsed as hexadecimal.
            const std::size_t arrow = load->find(" -> 0x");
            ASSERT_NE(arrow, std::string::npos) << *load;
            exitCode = std::stoul(load->substr(arrow + 6), nullptr, 16);
            // The wording of the failure is left open: the log line needs the QM7 label in front
            // and the journal's code in parentheses at its end.
            auto shown = std::find_if(log_.begin(), log_.end(), [&](const std::string& l) {
                return l.starts_with(kQm7) && l.ends_with(" (" + load->substr(arrow + 4) + ")");
            });
            ASSERT_NE(shown, log_.end()) << result.output;
            // The label is cut off because the checks below put it back. The console output must
            // then carry the same text as the log.
            message = shown->substr(kQm7.size());
        }
        EXPECT_EQ(result.exitCode, exitCode) << result.output;
        EXPECT_TRUE(logHas(c.label + message)) << result.output;
        EXPECT_TRUE(contains(result.output, c.label + message)) << result.output;
        // The other package passes.
        EXPECT_TRUE(logHas((c.label == kQm7 ? kKalo : kQm7) + "done.")) << result.output;
        EXPECT_TRUE(
            contains(result.output, "Successful : 1    Failed : 1    Failure rate : 50.00%"))
            << result.output;
        // Comparing the whole content also proves that the package that passed is not listed.
        EXPECT_EQ(readFile(listFile()), (c.label == kQm7 ? qm7 : kalo) + "\r\n");
        expectNoPhoneUsed();
    }
}

// The counterpart to the case without a key in FindsEachBrokenPackage: the same enciphered file
// gives code 43 there and passes here once its key is configured.
TEST_F(PackageCheck, EncipheredSimLockDataWithItsKeyPasses) {
    // The deciphered data's IMEI is not compared: there is no phone.
    CopyFileA((testDataFolder() + "simlock\\enciphered-one-line.rpl").c_str(),
              dir_.file("KALO_simlock.rpl").c_str(), FALSE);
    RunResult result = check({"-siml", "-prdc", samplesFolder() + "..\\rd_certificate.bin"},
                             {{"QUARN_SIMLOCK_KEY_FILE", keyFile()}});
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(logHas(kKalo + "done.")) << result.output;
}

TEST_F(PackageCheck, ExitCodeIsTheFirstProblemsAndRunWideProblemsComeFirst) {
    // Both packages get a problem of their own: 31 for KALO, checked first, and 42 for QM7. The
    // exit code must be 31, yet the second problem is still logged, so the check does not stop at
    // the first.
    replaceInFile(dir_.file("KALO_simlock.rpl"), "CHECKSUM=41406", "CHECKSUM=1");
    DeleteFileA(dir_.file("QM7_ppm.bin").c_str());
    RunResult result = check({"-siml"});
    EXPECT_EQ(result.exitCode, 31u) << result.output;
    EXPECT_TRUE(logHas(kQm7 + "Flash file QM7_ppm.bin is missing or cannot be read."));
    EXPECT_TRUE(contains(result.output, "Successful : 0    Failed : 2")) << result.output;

    // A certificate file that cannot be read is found before any package.
    copyFolder(samplesFolder(), dir_.path());
    const std::string certificate = dir_.file("no-certificate.bin");
    result = check({"-siml", "-prdc", certificate});
    // The exit code does not follow from the package counts alone: here both packages pass and
    // "Failed : 0" is shown, but the unreadable certificate still gives 14.
    EXPECT_EQ(result.exitCode, 14u) << result.output;
    const std::string line = "Unable to read R&D certificate file " + certificate + ".";
    ASSERT_TRUE(logHas(line)) << result.output;
    // The positions in `log_` give the order; the assertion above makes sure that the certificate
    // line is there to be found.
    EXPECT_LT(std::find(log_.begin(), log_.end(), line) - log_.begin(),
              std::find(log_.begin(), log_.end(), kKalo + "Checking package.") - log_.begin());
    EXPECT_TRUE(logHas(kKalo + "done."));
    EXPECT_TRUE(contains(result.output, "Successful : 2    Failed : 0")) << result.output;
}

// -check opens no connection, and whether a Product API answers a package
// without one is not known: a call refused after the package loaded is told
// apart from a package that does not load, in its line and in the report;
// both give the Product API's code.
TEST_F(PackageCheck, RefusedCallIsToldApartFromAPackageThatDoesNotLoad) {
    struct Case {
        const char* what;
        std::string profile; // fails every call of one operation
        // The text after the label, compared in the output, the log and the report.
        std::string shown;
        unsigned long exitCode;
    };
    // Ends in a colon and a space. A failure without a description adds " (0x80004005)", so two
    // spaces stand before the parenthesis in that case.
    const std::string refused =
        "The package loaded, but the Product API refused a call on it (no connection is open): ";
    const Case cases[] = {
        {"the load", "fail.IVariantPackageLoader.Load = 0x8007000D Not a package\n",
         "The package did not load: Not a package (0x8007000D)", 0x8007000D},
        {"the documents of the loaded package",
         "fail.IPackageContents.Documents = 0x80040154 Needs the connection\n",
         refused + "Needs the connection (0x80040154)", 0x80040154},
        {"every text query, without a description", "fail.IXmlNode.GetText = 0x80004005\n",
         refused + " (0x80004005)", 0x80004005},
    };
    const std::string report = dir_.file("report.jsonl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        removeLogs();
        DeleteFileA(report.c_str());
        // Built here and not through `check`, which sets its own profile and would drop the
        // failure that the case asks for.
        RunSetup setup;
        setup.arguments = {"-v", dir_.file("*.vpl"), "-check", "-pr", report};
        setup.environment = simulatorEnvironment(dir_, c.profile);
        RunResult result = runAndRead(setup);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        const std::string records = readFile(report);
        for (const std::string& label : {kKalo, kQm7}) {
            EXPECT_TRUE(contains(result.output, label + c.shown)) << result.output;
            EXPECT_TRUE(logHas(label + c.shown)) << logContent_;
        }
        const std::vector<std::string> recordLines = lines(records);
        // One record for each package. The closing quote in the pattern rules out extra text after
        // the message. The expected texts are compared raw, which works as long as they hold no
        // quote or backslash that JSON would escape.
        EXPECT_EQ(std::count_if(recordLines.begin(), recordLines.end(),
                                [&](const std::string& record) {
                                    return contains(record, "\"error_text\":\"" + c.shown + "\"");
                                }),
                  2)
            << records;
        EXPECT_TRUE(contains(result.output, "Successful : 0    Failed : 2")) << result.output;
        expectNoPhoneUsed();
    }
}

} // namespace
} // namespace quarn::e2e
