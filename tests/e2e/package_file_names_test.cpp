// Files that a package names (the SIM lock file, the refurbish files handed
// to the flasher, the main image) under names that the system's code page
// cannot carry: a best-fit mapping turns "Ωmega" into "Omega", which may be
// another file of the folder. Such a file is never taken for its look-alike:
// quarn reads it under its own name, or refuses it naming it.

#include "QuarnFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

const std::wstring kOmega = L"\x03A9"; // a Greek capital omega, "O" by best fit
const std::string kOmegaUtf8 = "\xCE\xA9";

std::wstring wideOf(const std::string& ansiText) {
    wchar_t buffer[512];
    const int n = MultiByteToWideChar(CP_ACP, 0, ansiText.c_str(),
                                      static_cast<int>(ansiText.size()), buffer, 512);
    return std::wstring(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

const std::string kNotInCodePage =
    " of the package holds characters that the system code page cannot represent.";

class PackageFileNames : public QuarnFixture {
  protected:
    void SetUp() override {
        if (inCodePage(kOmega))
            GTEST_SKIP() << "this machine's code page carries the omega";
        copyFolder(samplesFolder(), dir_.path());
        CopyFileA((samplesFolder() + "..\\rd_certificate.bin").c_str(),
                  dir_.file("rd_certificate.bin").c_str(), FALSE);
    }

    // A copy of the sample package KIND ("QM7" or "KALO") as PACKAGE.vpl, in
    // which the file `sampleFile` is named "Ωmega" + `rest` instead; the
    // folder holds that file and its look-alike "Omega" + `rest`, a copy of
    // `lookAlikeFrom`.
    std::string lookAlikePackage(const std::string& package, const std::string& kind,
                                 const std::string& sampleFile, const std::string& rest,
                                 const std::string& lookAlikeFrom) {
        const std::string vpl = package + ".vpl";
        const std::string configuration = package + "_config.xml";
        std::string packingList = readFile(dir_.file(kind + "_Sample.vpl"));
        std::string config = readFile(dir_.file(kind + "_Sample_config.xml"));
        replaceAll(packingList, kind + "_Sample_config.xml", configuration);
        for (std::string* text : {&packingList, &config})
            replaceAll(*text, "<Name>" + sampleFile + "</Name>",
                       "<Name>" + kOmegaUtf8 + rest + "</Name>");
        writeFile(dir_.file(vpl), packingList);
        writeFile(dir_.file(configuration), config);
        const std::wstring folder = wideOf(dir_.path());
        CopyFileW(wideOf(dir_.file(sampleFile)).c_str(), (folder + kOmega + wideOf(rest)).c_str(),
                  FALSE);
        CopyFileA(dir_.file(lookAlikeFrom).c_str(), dir_.file("O" + rest).c_str(), FALSE);
        return dir_.file(vpl);
    }

    RunResult run(std::vector<std::string> arguments) {
        RunSetup setup;
        setup.arguments = std::move(arguments);
        setup.environment = simulatorEnvironment(dir_, "");
        setup.timeLimitMs = 120000;
        return runAndRead(setup);
    }

    // The arguments and -prdc with the copy of the sample certificate.
    std::vector<std::string> withCertificate(std::vector<std::string> arguments) const {
        arguments.push_back("-prdc");
        arguments.push_back(dir_.file("rd_certificate.bin"));
        return arguments;
    }
};

// A name that goes on as narrow text (to the flasher's list, to the SIM lock
// step) is refused with code 38 naming it, before anything is written to the
// phone: the look-alike is never handed on.
TEST_F(PackageFileNames, NamesHandedOnAreRefusedNamingTheFile) {
    const std::string refurbish =
        lookAlikePackage("Refurbish", "QM7", "QM7_ppm.bin", "mega_ppm.bin", "QM7_ppm.bin");
    const std::string qm7SimLock = lookAlikePackage("Qm7Lock", "QM7", "QM7_simlock.bin",
                                                    "mega_simlock.bin", "QM7_simlock.bin");
    const std::string kaloSimLock = lookAlikePackage("KaloLock", "KALO", "KALO_simlock.bin",
                                                     "mega_kalo.bin", "KALO_simlock.bin");
    // The KALO step reads the data file beside it, whose look-alike is there too.
    CopyFileW(wideOf(dir_.file("KALO_simlock.rpl")).c_str(),
              (wideOf(dir_.path()) + kOmega + L"mega_kalo.rpl").c_str(), FALSE);
    CopyFileA(dir_.file("KALO_simlock.rpl").c_str(), dir_.file("Omega_kalo.rpl").c_str(), FALSE);

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        unsigned long code;
        std::string shown; // the refusal, after the variant's label or "ERROR: "
        std::vector<std::string> neverCalled;
    };
    const std::string smcuFile = "The file " + dir_.path() + "\\?mega_ppm.bin" + kNotInCodePage;
    const std::string qm7File = "The file " + dir_.path() + "?mega_simlock.bin" + kNotInCodePage;
    const std::string kaloFile = "The file " + dir_.path() + "?mega_kalo.bin" + kNotInCodePage;
    const std::vector<Case> cases = {
        {"a refurbish file under -smcu",
         {"-smcu", "-sv", "-v", refurbish},
         0,
         "Refurbish (1/1) : " + smcuFile,
         {"IFlasher.Flash(", "Omega_ppm.bin"}},
        {"a refurbish file under -smcu -a",
         {"-smcu", "-sv", "-a", "-v", refurbish},
         38,
         "\nERROR: " + smcuFile,
         {"IFlasher.Flash(", "Omega_ppm.bin"}},
        {"a refurbish file in the package check",
         {"-check", "-smcu", "-v", refurbish},
         38,
         "Refurbish (1/1) : " + smcuFile,
         {"Omega_ppm.bin"}},
        {"the QM7 SIM lock file",
         withCertificate({"-siml", "-sv", "-v", qm7SimLock}),
         0,
         "Qm7Lock (1/1) : " + qm7File,
         {"ICommands.Execute(", "IModeControl.EnterFlashMode(", "ISecurity.WriteSimLock(",
          "IFlasher.Flash(", "Omega_simlock.bin"}},
        {"the QM7 SIM lock file in the package check",
         {"-check", "-siml", "-v", qm7SimLock},
         38,
         "Qm7Lock (1/1) : " + qm7File,
         {"Omega_simlock.bin"}},
        {"the KALO SIM lock data file",
         {"-siml", "-sv", "-v", kaloSimLock},
         0,
         "KaloLock (1/1) : " + kaloFile,
         {"IProductMode.SetMode(", "IMessageChannel.Send(", "IFlasher.Flash("}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult result = run(c.arguments);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, c.code) << result.output;
        EXPECT_TRUE(contains(result.output, c.shown)) << result.output;
        if (c.code == 0) {
            EXPECT_TRUE(contains(result.output, "Failed : 1")) << result.output;
        }
        for (const std::string& call : c.neverCalled)
            EXPECT_FALSE(contains(journalText_, call)) << call << "\n" << journalText_;
    }
}

// The main image is only read by quarn (its first byte tells the product
// generation): it is read under its own name, not its look-alike's, whose
// first byte here tells the other generation.
TEST_F(PackageFileNames, MainImageIsReadUnderItsOwnName) {
    const std::string package =
        lookAlikePackage("MainImage", "QM7", "QM7_mcu.bin", "mega_mcu.bin", "KALO_mcu.bin");

    RunResult result = run({"-check", "-siml", "-v", package});
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, "MainImage (1/1) : done.")) << result.output;

    result = run(withCertificate({"-siml", "-sf", "-ss", "-sv", "-v", package}));
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, "MainImage (1/1) : done.")) << result.output;
    // The QM7 branch of the SIM lock step, not the KALO one.
    EXPECT_TRUE(contains(journalText_, "ISecurity.WriteSimLock(")) << journalText_;
    EXPECT_FALSE(contains(journalText_, "IMessageChannel.Send(")) << journalText_;
}

} // namespace
} // namespace quarn::e2e
