// Input that must never pick the wrong package or hang the line: names that
// the system's code page cannot carry, numbers far too large, and -vf lists
// saved as UTF-16 or UTF-8.

#include "QuarnRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

// True when the code page of this machine carries `name` without loss.
bool inCodePage(const std::wstring& name) {
    BOOL usedDefault = FALSE;
    char buffer[256];
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(),
                                      static_cast<int>(name.size()), buffer, sizeof buffer, nullptr,
                                      &usedDefault);
    return n > 0 && !usedDefault;
}

std::string ansi(const std::wstring& text) {
    char buffer[512];
    const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                      buffer, sizeof buffer, nullptr, nullptr);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::wstring wideOf(const std::string& ansiText) {
    wchar_t buffer[512];
    const int n = MultiByteToWideChar(CP_ACP, 0, ansiText.c_str(),
                                      static_cast<int>(ansiText.size()), buffer, 512);
    return std::wstring(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// A name that no Western code page carries, and one that they do.
const std::wstring kForeign = L"\x043F\x0430\x043A\x0435\x0442"; // "paket" in Cyrillic
const std::wstring kWestern = L"caf\x00E9";                      // "cafe" with an acute e

class InputGuard : public ::testing::Test {
  protected:
    void SetUp() override {
        copyFolder(samplesFolder(), dir_.path());
        // The package that a "?" pattern would match.
        CopyFileA(dir_.file("QM7_Sample.vpl").c_str(), dir_.file("abcde.vpl").c_str(), FALSE);
    }

    RunResult run(std::vector<std::string> arguments, std::vector<std::wstring> wide = {}) {
        DeleteFileA(dir_.file("journal.txt").c_str());
        RunSetup setup;
        setup.arguments = std::move(arguments);
        setup.wideArguments = std::move(wide);
        setup.workingDirectory = dir_.path();
        setup.environment["PRODUCTAPI_SIM_JOURNAL"] = dir_.file("journal.txt");
        RunResult result = runQuarn(setup);
        journal_ = readFile(dir_.file("journal.txt"));
        return result;
    }

    // A copy of the QM7 sample package under a name given in UTF-16.
    std::wstring packageNamed(const std::wstring& stem) const {
        const std::wstring path = wideOf(dir_.path()) + stem + L".vpl";
        CopyFileW(wideOf(dir_.file("QM7_Sample.vpl")).c_str(), path.c_str(), FALSE);
        return path;
    }

    TempDir dir_;
    std::string journal_;
};

TEST_F(InputGuard, NameOutsideTheCodePageIsRefusedNamingItsOption) {
    if (inCodePage(kForeign))
        GTEST_SKIP() << "this machine's code page carries Cyrillic";
    const std::wstring foreignPackage = packageNamed(kForeign);
    const std::wstring foreignFolder = wideOf(dir_.path()) + kForeign;
    CreateDirectoryW(foreignFolder.c_str(), nullptr);
    const std::string qm7 = dir_.file("QM7_Sample.vpl");
    struct Case {
        std::vector<std::string> arguments; // before the foreign value
        const char* option;
        std::wstring value;
    };
    const std::vector<Case> cases = {
        {{}, "-v", foreignPackage},
        {{}, "-vf", foreignFolder + L"\\list.txt"},
        {{"-v", qm7}, "-po", foreignFolder},
        {{"-v", qm7}, "-pl", foreignFolder},
        {{"-v", qm7, "-siml"}, "-psiml", foreignPackage},
        {{"-v", qm7, "-siml"}, "-prdc", foreignPackage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(c.option);
        RunResult result = run(arguments, {c.value});
        EXPECT_EQ(result.exitCode, 38u) << result.output;
        EXPECT_TRUE(contains(result.output, std::string("\nERROR: The value of ") + c.option +
                                                " holds characters that the system code page "
                                                "cannot represent."))
            << result.output;
        // Nothing was loaded, least of all the package that "?????" matches.
        EXPECT_EQ(journal_, "");
        EXPECT_FALSE(fileExists(dir_.file("quarn_00.log")));
    }
}

TEST_F(InputGuard, NameInTheCodePageKeepsWorking) {
    if (!inCodePage(kWestern))
        GTEST_SKIP() << "this machine's code page has no e with an acute accent";
    const std::wstring package = packageNamed(kWestern);
    RunResult result = run({"-sf", "-ss", "-sv", "-v"}, {package});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, ansi(kWestern) + " (1/1) : done.")) << result.output;
    EXPECT_TRUE(contains(journal_, "IVariantPackageLoader.Load(\"")) << journal_;
    EXPECT_FALSE(contains(journal_, "abcde.vpl")) << journal_;
}

TEST_F(InputGuard, NumbersAboveTheirBoundsAreRefusedBeforeTheRun) {
    const std::string qm7 = dir_.file("QM7_Sample.vpl");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"-pwrd", "-pwrt", "4294967296"},
         "\nERROR: The value of -pwrt is too large: at most 3600000 is accepted."},
        {{"-r", "99999999999"}, "\nERROR: The value of -r is too large: at most 100 is accepted."},
        {{"-onto", "86400000"},
         "\nERROR: The value of -onto is too large: at most 3600000 is accepted."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"-v", qm7});
        RunResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 39u) << result.output;
        EXPECT_TRUE(contains(result.output, c.message)) << result.output;
        EXPECT_EQ(journal_, "");
    }
}

TEST_F(InputGuard, VariantListsInUnicodeAreReadAsText) {
    const std::string kalo = dir_.file("KALO_Sample.vpl");
    const std::string qm7 = dir_.file("QM7_Sample.vpl");
    const std::wstring text = wideOf(kalo) + L"\r\n" + wideOf(qm7) + L"\r\n";
    std::string utf16le = "\xFF\xFE";
    std::string utf16be = "\xFE\xFF";
    for (wchar_t c : text) {
        utf16le += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        utf16be += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    }
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-16 little-endian", utf16le},
        {"UTF-16 big-endian", utf16be},
        {"UTF-8", "\xEF\xBB\xBF" + kalo + "\r\n" + qm7 + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir_.file("list.txt"), c.bytes);
        // A settings item that fails, so that both packages are listed.
        writeFile(dir_.file("profile.txt"), "setting.Profiles = 3 0x80004005 Write error\n");
        RunSetup setup;
        setup.arguments = {"-vf", dir_.file("list.txt"), "-sf", "-sv"};
        setup.workingDirectory = dir_.path();
        setup.environment["PRODUCTAPI_SIM_PROFILE"] = dir_.file("profile.txt");
        DeleteFileA(dir_.file("quarn_ListOfFailedVariants_00.txt").c_str());
        for (const char* log : {"quarn_00.log", "quarn_01.log"})
            DeleteFileA(dir_.file(log).c_str());
        RunResult result = runQuarn(setup);
        ASSERT_EQ(result.exitCode, 0u) << result.output;
        const std::string failed = "Settings failed. See logfile for details.";
        EXPECT_TRUE(contains(result.output, "KALO_Sample (1/2) : " + failed)) << result.output;
        EXPECT_TRUE(contains(result.output, "QM7_Sample (2/2) : " + failed)) << result.output;
        EXPECT_EQ(readFile(dir_.file("quarn_ListOfFailedVariants_00.txt")),
                  kalo + "\r\n" + qm7 + "\r\n");
    }
}

TEST_F(InputGuard, VariantListThatIsNoTextIsRefused) {
    // UTF-16 saved without its byte-order mark: every other byte is NUL.
    std::string bytes;
    for (char c : dir_.file("QM7_Sample.vpl") + "\r\n")
        bytes += {c, '\0'};
    writeFile(dir_.file("list.txt"), bytes);
    RunResult result = run({"-vf", dir_.file("list.txt")});
    EXPECT_EQ(result.exitCode, 40u) << result.output;
    EXPECT_TRUE(contains(result.output, "\nERROR: The file containing VPL paths is not a text "
                                        "file: it holds NUL characters. Save it as ANSI, UTF-8 "
                                        "or UTF-16 text."))
        << result.output;
    EXPECT_EQ(journal_, "");
}

} // namespace
} // namespace quarn::e2e
