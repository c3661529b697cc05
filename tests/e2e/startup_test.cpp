// Startup and shutdown as a user meets them: loading the Product API through
// its loader (registry or -pa), the run summary, the first log lines, the log
// ring, and every startup failure with its message and exit code.

#include "QuarnFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

namespace quarn::e2e {
namespace {

// The key is relative to HKEY_LOCAL_MACHINE, so a changed value is seen by the whole machine, not
// just by the program under test, until it is put back.
const char* kKey = "Software\\Torvane\\Trevik\\Product API A";

// Keeps the final backslash so that callers can append a file name directly: "C:\bin\tests.exe"
// gives "C:\bin\".
std::string binFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

// Changes the registry value "InstPath" for one test and puts it back.
class InstPathGuard {
  public:
    InstPathGuard() {
        char buffer[1024] = {};
        DWORD size = sizeof buffer;
        // The flag accepts only a string value. When the value is absent, the zeroed buffer leaves
        // saved_ empty, and had_ is what tells that apart from a value that was there but empty.
        had_ = RegGetValueA(HKEY_LOCAL_MACHINE, kKey, "InstPath", RRF_RT_REG_SZ, nullptr, buffer,
                            &size) == ERROR_SUCCESS;
        saved_ = buffer;
    }
    ~InstPathGuard() {
        if (had_)
            set(saved_);
    }
    void set(const std::string& value) {
        // The size counts the terminating null, as REG_SZ data requires. An empty string is
        // therefore stored as one byte: the value exists but is empty, a different state from the
        // one remove() leaves.
        RegSetKeyValueA(HKEY_LOCAL_MACHINE, kKey, "InstPath", REG_SZ, value.c_str(),
                        static_cast<DWORD>(value.size() + 1));
    }
    void remove() { RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kKey, "InstPath"); }

  private:
    bool had_;
    std::string saved_;
};

// Takes the loader class out of the registry for one test.
class LoaderUnregistered {
  public:
    // The DLL stays loaded for the life of the object, because the destructor calls another of its
    // exports.
    LoaderUnregistered() : dll_(LoadLibraryA((binFolder() + "pa_loader.dll").c_str())) {
        callExport("DllUnregisterServer");
    }
    ~LoaderUnregistered() {
        // Registers before the DLL is freed: the function called lives in that DLL, and dll_ is no
        // longer usable afterwards.
        callExport("DllRegisterServer");
        FreeLibrary(dll_);
    }

  private:
    void callExport(const char* name) {
        auto function = reinterpret_cast<HRESULT(WINAPI*)()>(
            reinterpret_cast<void*>(GetProcAddress(dll_, name)));
        // ASSERT_NE returns from the function it stands in, which works only in a void function
        // and not in a constructor or destructor; hence this helper. A failure leaves the helper
        // before the null pointer is called, but does not by itself end the test body.
        ASSERT_NE(function, nullptr);
        function();
    }
    HMODULE dll_;
};

// Each test drives the real program through run() and then checks its exit code, console output
// and files. The log folder dir_ is shared by all runs of one test, so a second run finds the
// first one's log there.
class Startup : public QuarnFixture {
  protected:
    // A run with every step skipped: only startup, the loop's opening and
    // closing, and unload talk to the Product API.
    RunResult run(std::vector<std::string> extra = {}, const std::string& profile = "") {
        std::vector<std::string> arguments = {"-v", samplesFolder() + "QM7_Sample.vpl", "-sf",
                                              "-ss", "-sv"};
        // Extra options go after the fixed ones, so they end the command line; the check of the
        // logged command line relies on that order.
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        RunSetup setup{arguments};
        // Written for every run, even when empty, so that each run in a test names its own
        // simulated failures.
        writeFile(dir_.file("profile.txt"), profile);
        setup.environment["PRODUCTAPI_SIM_PROFILE"] = dir_.file("profile.txt");
        return runAndRead(setup);
    }
    // The number is the text as it stands in the file name: "01" reads quarn_01.log.
    std::vector<std::string> log(const std::string& number = "00") {
        return logTexts(readFile(dir_.file("quarn_" + number + ".log")));
    }
};

TEST_F(Startup, DefaultRunShowsTheSummaryAndWritesTheFirstLogLines) {
    RunResult result = run({"-pin", "7355608"});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    // One unbroken string, so the order of the lines and the blank lines between them are checked
    // too. It stops before the release information itself, whose text is not fixed here.
    std::string expected =
        "Logging to file " + dir_.file("quarn_00.log") +
        "\r\n\r\n"
        "Connection : BUS_NAME:GRDX_USB DEVICE_INDEX:0 SERIAL_NUM:000000000000\r\n"
        "The connection is not shared.\r\n\r\n"
        "SIM lock writing skipped.\r\n"
        "Flashing step skipped.\r\n"
        "Settings step skipped.\r\n"
        "SPR file generation step skipped.\r\n"
        "\r\n"
        "Trevik Product API release information : ";
    EXPECT_TRUE(contains(result.output, expected)) << result.output;
    EXPECT_TRUE(contains(result.output,
                         "Path to Trevik Product API : " + binFolder() + "pa_root.dll\r\n\r\n"))
        << result.output;

    auto lines = log();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_TRUE(lines[0].starts_with("Trevik Product API release information : "));
    EXPECT_EQ(lines[1], "Path to Trevik Product API : " + binFolder() + "pa_root.dll");
    EXPECT_EQ(lines[2], "Trevik Product Verification File Generator for ZT2.0 - version 1.0.0.8");
    // Only the end of the line is compared, which leaves out whatever precedes the options. The
    // seven-digit PIN appears as four asterisks followed by a space.
    EXPECT_TRUE(
        lines[3].ends_with(" -v " + samplesFolder() + "QM7_Sample.vpl -sf -ss -sv -pin **** "))
        << lines[3];
    // The PIN is nowhere, neither in the log nor on the console.
    EXPECT_FALSE(contains(readFile(dir_.file("quarn_00.log")), "7355608"));
    EXPECT_FALSE(contains(result.output, "7355608"));
}

TEST_F(Startup, SummaryLinesFollowTheOptions) {
    // Some rows depend on a combination: "-prdc" shows a certificate only together with "-siml",
    // and "-siml" without "-psiml" names the VPL as the source. Paths are shown as bare file
    // names, "C:\locks\a.txt" as "a.txt".
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> shown;
        std::vector<std::string> absent = {};
    } cases[] = {
        {{"-cs", "10300,rw,1", "-a", "-pwrd"},
         {"The connection is shared on port 10300 among a maximum of 1 clients.\r\n"
          "Sharing mode : Full control.\r\n\r\n",
          "Aborting on first failure.\r\n\r\n", "Power down between variants enabled.\r\n"}},
        {{"-cs", "10300,x,1"}, {"The connection is not shared.\r\n\r\n"}},
        {{"-siml", "-psiml", "C:\\locks\\a.txt", "-prdc", "C:\\certs\\rd.bin"},
         {"SIM lock writing enabled (SIM lock file a.txt).\r\n",
          "R&D Certificate writing and erasing enabled.\r\nR&D Certificate : rd.bin\r\n"}},
        {{"-prdc", "C:\\certs\\rd.bin"}, {"SIM lock writing skipped.\r\n"}, {"R&D Certificate"}},
        {{"-siml"}, {"SIM lock writing enabled (SIM lock filename retrieved from VPL).\r\n"}},
    };
    for (const auto& c : cases) {
        // Summaries only: a failing connection ends each run right after them.
        std::string output = run(c.arguments, "fail.IConnection.Open = 0x80004005 Offline").output;
        for (const auto& part : c.shown)
            EXPECT_TRUE(contains(output, part)) << part << "\n---\n" << output;
        for (const auto& part : c.absent)
            EXPECT_FALSE(contains(output, part)) << part << "\n---\n" << output;
    }
}

TEST_F(Startup, LogNumbersFollowInARing) {
    EXPECT_EQ(run().exitCode, 0u);
    EXPECT_EQ(run().exitCode, 0u);
    EXPECT_TRUE(fileExists(dir_.file("quarn_00.log")));
    EXPECT_TRUE(fileExists(dir_.file("quarn_01.log")));
    TempDir logs;
    // Numbering belongs to the folder: the third run writes to an empty one, so it starts at 00
    // there and leaves no 02 in the first folder.
    RunResult result = run({"-pl", logs.path()});
    EXPECT_TRUE(fileExists(logs.file("quarn_00.log"))) << result.output;
    EXPECT_FALSE(fileExists(dir_.file("quarn_02.log")));
}

TEST_F(Startup, ProductApiPathFromTheRegistryOrTheCommandLine) {
    // Restores the value when the test ends, also after a failed check.
    InstPathGuard instPath;
    std::string folder = binFolder();
    instPath.set(folder.substr(0, folder.size() - 1)); // without the final "\"
    RunResult result = run();
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, "Path to Trevik Product API : " + folder + "pa_root.dll"))
        << result.output;

    // With no registry value left, the path given with -pa is the only source, so exit code 0
    // shows that it suffices.
    instPath.remove();
    result = run({"-pa", folder + "pa_root.dll"});
    EXPECT_EQ(result.exitCode, 0u) << result.output;

    result = run();
    EXPECT_EQ(result.exitCode, 12u);
    EXPECT_TRUE(contains(result.output,
                         "\r\nERROR: Unable to get path to Trevik Product API from registry.\r\n"));
    instPath.set("");
    // Three runs came before, so at most these three logs can exist. They must go, or the first
    // run's quarn_00.log would defeat the check that a run without a path creates no log.
    for (const char* name : {"quarn_00.log", "quarn_01.log", "quarn_02.log"})
        DeleteFileA(dir_.file(name).c_str());
    result = run();
    EXPECT_EQ(result.exitCode, 12u);
    EXPECT_FALSE(fileExists(dir_.file("quarn_00.log")));
}

TEST_F(Startup, LoaderThatCannotBeCreated) {
    // Must be alive before the run starts; its destructor registers the loader again at the end of
    // the test.
    LoaderUnregistered unregistered;
    RunResult result = run();
    EXPECT_EQ(result.exitCode, 4u);
    EXPECT_TRUE(
        contains(result.output, "\r\nERROR: Not able to create Product API loader instance."));
}

TEST_F(Startup, LoadFailures) {
    const std::string fatal = "\r\nERROR: Fatal startup error.\r\n       Verify that you have "
                              "installed both Trevik Product and Communication APIs.\r\n\r\n";
    struct Case {
        std::string profile;
        // The failing HRESULT itself is the expected exit code. With a description, as in the
        // first row, the message shows that text and the code; without one it is the general text.
        // In the third row no failure is set for the load, but no root is returned, and that ends
        // with 0x80004003.
        unsigned long code;
        std::string message;
    } cases[] = {
        {"fail.IProductApiLoader.Load = 0x80070002 Root DLL not found", 0x80070002,
         "\r\nERROR: Root DLL not found (0x80070002)\r\n\r\n"},
        {"fail.IProductApiLoader.Load = 0x80004005", 0x80004005, fatal},
        {"load_returns_root = false", 0x80004003, fatal},
    };
    for (const auto& c : cases) {
        RunResult result = run({}, c.profile);
        EXPECT_EQ(result.exitCode, c.code) << c.profile;
        // Compares the end of the output, so nothing may be printed after the error.
        EXPECT_TRUE(result.output.ends_with(c.message)) << c.profile << "\n" << result.output;
    }
}

TEST_F(Startup, MissingReleaseInformationIsShownInRedAndTheRunGoesOn) {
    RunResult result = run({}, "offer_release_info = false");
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(contains(result.output, "\r\nTrevik Product API release information : Unable to "
                                        "retrieve release information\r\n"))
        << result.output;
    // In the log the message follows a bare line feed after the " : " of its entry, whereas the
    // console check above expects a carriage return as well.
    EXPECT_TRUE(contains(readFile(dir_.file("quarn_00.log")),
                         " : \nTrevik Product API release information : Unable to retrieve "
                         "release information\r\n"));
}

TEST_F(Startup, FailedUnloadIsOnlyLogged) {
    RunResult result = run({}, "fail.IProductApiLoader.Unload = 0x80004005 Busy");
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_FALSE(contains(result.output, "unload"));
    auto lines = log();
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // logged.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Product API unload failed.");
}

} // namespace
} // namespace quarn::e2e
