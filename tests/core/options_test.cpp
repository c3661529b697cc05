/*
 * Checks the way of a command line from raw arguments to the options of a run. The lookups for
 * single flags and values are tested directly; the other tests go through readCommandLine, which
 * fills in defaults and full paths, and through validate, which throws an ErrorCode for what a run
 * must not start with. Reading has to come first, because validate works on the command line that
 * was read. The fake file system decides which files exist.
 */
#include "core/ErrorCode.h"
#include "core/Options.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace quarn {
namespace {

const std::string kCwd = "C:\\work\\";

// Puts the program path at index 0, which the tests on argument indices and on the logged command
// line rely on.
Arguments argsOf(std::initializer_list<std::string> rest) {
    Arguments args{"C:\\tools\\quarn.exe"};
    args.insert(args.end(), rest);
    return args;
}

// Reads without validating, on a file system without files, so the paths in these tests need not
// exist.
RunOptions optionsOf(std::initializer_list<std::string> rest) {
    return readCommandLine(argsOf(rest), kCwd, test::fakePaths()).options;
}

// A flag must be the whole argument: "-sfx" does not count, and neither does a slash in place of
// the dash.
TEST(Options, FlagsMatchWholeArgumentsInAnyCase) {
    EXPECT_TRUE(hasFlag("-sf", argsOf({"-SF"})));
    EXPECT_TRUE(hasFlag("-sf", argsOf({"-sf", "-SF"})));
    EXPECT_FALSE(hasFlag("-sf", argsOf({"-sfx"})));
    EXPECT_FALSE(hasFlag("-sf", argsOf({"/sf"})));
}

// A last argument has nothing after it and therefore yields an empty value. The option's name is
// compared without regard to case, but the value keeps its own: "AbC" stays "AbC".
TEST(Options, ValueIsTheArgumentAfterTheFirstOccurrenceThatIsNotLast) {
    EXPECT_EQ(optionValue("-pl", argsOf({"-pl", "C:\\a", "-pl", "C:\\b"})), "C:\\a");
    EXPECT_EQ(optionValue("-pl", argsOf({"-v", "x", "-pl"})), "");
    EXPECT_EQ(optionValue("-pin", argsOf({"-PIN", "AbC"})), "AbC");
    // The value is taken even when it looks like an option.
    EXPECT_EQ(optionValue("-pl", argsOf({"-pl", "-po", "C:\\out"})), "-po");
}

// Leading spaces and one sign are accepted, and reading stops at the first character that is no
// digit, so "12ab" gives 12. Without digits the result is 0; beyond 32 bits it stays at the
// nearest limit instead of wrapping round.
TEST(Options, NumbersUseTheUsualDecimalConversion) {
    struct Case {
        std::string text;
        std::int32_t value;
    } cases[] = {{"", 0},
                 {"x", 0},
                 {"  42", 42},
                 {"-3", -3},
                 {"+7", 7},
                 {"12ab", 12},
                 {"99999999999", INT32_MAX},
                 {"-99999999999", INT32_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(toNumber(c.text), c.value) << c.text;
}

// The timeout of 40000 belongs to a run without -prdc; the next test shows that the option changes
// this default.
TEST(Options, Defaults) {
    RunOptions o = optionsOf({"-v", "a.vpl"});
    EXPECT_TRUE(o.noRdCertificate);
    EXPECT_EQ(o.onlineTimeoutMs, 40000);
    EXPECT_EQ(o.powerDownTimeMs, 2000);
    EXPECT_EQ(o.flashRetryCount, 1);
    EXPECT_FALSE(o.shareConnection);
    EXPECT_EQ(o.currentDirectory, kCwd);
    EXPECT_TRUE(o.logDirectory.empty());
}

// A retry count below 1 becomes 1, and a negative pause falls back to 2000. The default timeout
// depends on the certificate: 40000 without -prdc, 0 with it. An explicit -onto wins in both
// cases, as the last two rows show.
TEST(Options, NumericOptionsAndTheirFloors) {
    struct Case {
        std::initializer_list<std::string> args;
        std::int32_t retries, pause, timeout;
        bool noCertificate;
    } cases[] = {
        {{"-r", "0"}, 1, 2000, 40000, true},
        {{"-r", "-3"}, 1, 2000, 40000, true},
        {{"-r", "x"}, 1, 2000, 40000, true},
        {{"-r", "5"}, 5, 2000, 40000, true},
        {{"-pwrt", "500"}, 1, 500, 40000, true},
        {{"-pwrt", "-500"}, 1, 2000, 40000, true},
        {{"-prdc", "C:\\c\\rd.bin"}, 1, 2000, 0, false},
        {{"-onto", "1000"}, 1, 2000, 1000, true},
        {{"-onto", "1000", "-prdc", "rd.bin"}, 1, 2000, 1000, false},
    };
    for (const auto& c : cases) {
        RunOptions o = optionsOf(c.args);
        EXPECT_EQ(o.flashRetryCount, c.retries);
        EXPECT_EQ(o.powerDownTimeMs, c.pause);
        EXPECT_EQ(o.onlineTimeoutMs, c.timeout);
        EXPECT_EQ(o.noRdCertificate, c.noCertificate);
    }
}

// Relative paths are joined to the working directory, forward slashes are turned and dot segments
// resolved. Folder options also get a final backslash, so that a file name can be appended; file
// options do not.
TEST(Options, PathsAreNormalised) {
    RunOptions o = optionsOf({"-pl", "logs", "-po", "C:/out", "-pa", "C:\\pa\\..\\api\\pa_root.dll",
                              "-prdc", "certs\\.\\rd.bin"});
    EXPECT_EQ(o.logDirectory, "C:\\work\\logs\\");
    EXPECT_EQ(o.sprDirectory, "C:\\out\\");
    EXPECT_EQ(o.productApiPath, "C:\\api\\pa_root.dll");
    EXPECT_EQ(o.rdCertificatePath, "C:\\work\\certs\\rd.bin");
    // Here "-po" is the value of -pl and so becomes a folder name below the working directory.
    EXPECT_EQ(optionsOf({"-pl", "-po", "C:\\out"}).logDirectory, "C:\\work\\-po\\");
}

// Reading does not throw for a path that is too long; it only sets pathTooLong, and the refusal is
// left to validate.
TEST(Options, OverlongPathIsReported) {
    EXPECT_TRUE(
        readCommandLine(argsOf({"-pl", "C:\\" + std::string(300, 'x')}), kCwd, test::fakePaths())
            .pathTooLong);
    EXPECT_FALSE(readCommandLine(argsOf({"-pl", "C:\\x"}), kCwd, test::fakePaths()).pathTooLong);
}

// The ErrorCode that validation raises for a command line on a file system
// holding `files`; 0 when it passes.
int validationCode(std::initializer_list<std::string> rest, const std::string& cwd,
                   std::map<std::string, std::string> files) {
    // The reader and validate get the same platform, so both see the same files.
    const PathPlatform platform = test::fakePaths(std::move(files));
    CommandLine commandLine = readCommandLine(argsOf(rest), cwd, platform);
    try {
        validate(commandLine, platform);
        return 0;
    } catch (const ErrorCode& e) {
        return e.value();
    }
}

TEST(Options, PathsThatTheRunBuildsMustFitToo) {
    // A folder of 250 characters with its final backslash: it fits, but not
    // the log file name (12 characters) behind it, nor the failed-variants
    // list name (33 characters).
    const std::string deep = "C:\\" + std::string(246, 'd') + "\\";
    // This folder has 3 + 200 + 1 = 204 characters, so the log file comes to 216 and the list to
    // 237; both fit.
    const std::string fits = "C:\\" + std::string(200, 'f') + "\\";
    ASSERT_EQ(deep.size(), 250u);
    // Each folder has its own a.vpl, so a refusal comes from the length of a built path and not
    // from a missing package.
    const std::map<std::string, std::string> files = {
        {deep + "a.vpl", ""}, {fits + "a.vpl", ""}, {kCwd + "a.vpl", ""}};
    // The working directory of 3 + 226 + 1 = 230 characters separates the two names: the log file
    // ends at 242, but the list would end at 263. That case fails only if the list's path is
    // checked as well as the log's.
    struct Case {
        const char* what;
        std::initializer_list<std::string> args;
        std::string cwd;
        int code;
    } cases[] = {
        {"log folder whose log file does not fit", {"-v", "a.vpl", "-pl", deep}, kCwd, 37},
        {"log folder that fits", {"-v", "a.vpl", "-pl", fits}, kCwd, 0},
        {"working directory whose log file does not fit", {"-v", deep + "a.vpl"}, deep, 37},
        {"working directory whose log fits, but not the list",
         {"-v", fits + "a.vpl"},
         "C:\\" + std::string(226, 'w') + "\\",
         37},
        {"working directory whose list fits", {"-v", fits + "a.vpl"}, fits, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(validationCode(c.args, c.cwd, files), c.code) << c.what;
}

// The same two lists are used with and without -v. With it, neither their length nor their absence
// matters; alone, they give 37 and 11.
TEST(Options, VariantListIsIgnoredEntirelyWithV) {
    const std::map<std::string, std::string> files = {{kCwd + "a.vpl", ""}};
    const std::string overlong = "C:\\" + std::string(300, 'x') + "\\list.txt";
    EXPECT_EQ(validationCode({"-v", "a.vpl", "-vf", overlong}, kCwd, files), 0);
    EXPECT_EQ(validationCode({"-v", "a.vpl", "-vf", "missing.txt"}, kCwd, files), 0);
    EXPECT_EQ(validationCode({"-vf", overlong}, kCwd, files), 37);
    EXPECT_EQ(validationCode({"-vf", "missing.txt"}, kCwd, files), 11);
}

// The bounds themselves are accepted, one more is not. 4294967296 is 2 to the power of 32 and
// would turn into 0 if it wrapped round; since the conversion stops at the largest 32-bit value,
// it stays above the bound and is refused.
TEST(Options, NumbersAboveTheirBoundAreRefusedBeforeTheRun) {
    const std::map<std::string, std::string> files = {{kCwd + "a.vpl", ""}};
    struct Case {
        std::initializer_list<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{"-r", "100"}, 0, ""},
        {{"-r", "101"}, 39, "\nERROR: The value of -r is too large: at most 100 is accepted."},
        {{"-r", "99999999999"},
         39,
         "\nERROR: The value of -r is too large: at most 100 is accepted."},
        {{"-pwrd", "-pwrt", "3600000"}, 0, ""},
        {{"-pwrd", "-pwrt", "4294967296"},
         39,
         "\nERROR: The value of -pwrt is too large: at most 3600000 is accepted."},
        {{"-onto", "3600000"}, 0, ""},
        {{"-onto", "3600001"},
         39,
         "\nERROR: The value of -onto is too large: at most 3600000 is accepted."},
        // Negative values keep their defaults, as before.
        {{"-r", "-99999999999", "-pwrt", "-1"}, 0, ""},
    };
    for (const auto& c : cases) {
        Arguments args = argsOf(c.args);
        // The existing package goes in last, so the options under test keep their places and
        // args[2] in the failure texts is still the row's second argument.
        args.insert(args.end(), {"-v", "a.vpl"});
        const PathPlatform platform = test::fakePaths(files);
        CommandLine commandLine = readCommandLine(args, kCwd, platform);
        try {
            validate(commandLine, platform);
            // Reached only when validate did not throw, so a case that expects 39 fails here.
            EXPECT_EQ(c.code, 0) << args[2];
        } catch (const ErrorCode& e) {
            EXPECT_EQ(e.value(), c.code) << args[2];
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(Options, ValuesTheCodePageCannotCarryAreRefusedNamingTheOption) {
    struct Case {
        std::initializer_list<std::string> args;
        std::vector<std::size_t> unrepresentable; // indices, the program path is 0
        std::string refused;                      // the option named, "" when accepted
    } cases[] = {
        {{"-v", "?????.vpl"}, {2}, "-v"},
        {{"-vf", "?????.txt"}, {2}, "-vf"},
        {{"-v", "a.vpl", "-po", "C:\\???"}, {4}, "-po"},
        {{"-v", "a.vpl", "-pl", "C:\\???"}, {4}, "-pl"},
        {{"-v", "a.vpl", "-psiml", "???.rpl"}, {4}, "-psiml"},
        {{"-v", "a.vpl", "-PRDC", "???.bin"}, {4}, "-prdc"},
        // Arguments the option reader does not take are ignored, as always.
        {{"-v", "a.vpl", "stray-????"}, {3}, ""},
        {{"-v", "a.vpl", "-pl", "C:\\a", "-pl", "C:\\???"}, {6}, ""},
        {{"-v", "a.vpl", "-vf", "?????.txt"}, {4}, ""},
        // The program's own path is only logged.
        {{"-v", "a.vpl"}, {0}, ""},
    };
    for (const auto& c : cases) {
        const Arguments args = argsOf(c.args);
        try {
            refuseUnrepresentableValues(args, c.unrepresentable);
            // Coming here means nothing was refused, which is right only for cases that name no
            // option. The second -pl value and a -vf next to -v are among them, because the run
            // does not use either.
            EXPECT_EQ(c.refused, "") << args[1];
        } catch (const ErrorCode& e) {
            EXPECT_EQ(e.value(), 38);
            EXPECT_EQ(e.message(), "\nERROR: The value of " + c.refused +
                                       " holds characters that the system code page cannot "
                                       "represent.");
        }
    }
}

// An empty text gives the full default. Any other text is put in capitals and gets "BUS_NAME:" in
// front unless it starts with it; only the start counts, so the last case ends up with the name
// twice.
TEST(Options, ConnectionStrings) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", "BUS_NAME:GRDX_USB DEVICE_INDEX:0 SERIAL_NUM:000000000000"},
        {"usb", "BUS_NAME:USB"},
        {"bus_name:usb device_index:1", "BUS_NAME:USB DEVICE_INDEX:1"},
        {"DEVICE_INDEX:0 BUS_NAME:USB", "BUS_NAME:DEVICE_INDEX:0 BUS_NAME:USB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeConnectionString(c.in), c.out) << c.in;
}

// The parts are port, access and number of clients: "rw" gives mode 1, "r" gives mode 0, in any
// case. A fourth part is ignored, so "7,r,3,4" still allows 3 clients.
TEST(Options, SharingArguments) {
    RunOptions o = optionsOf({"-cs", "10300,RW,1"});
    EXPECT_TRUE(o.shareConnection);
    EXPECT_EQ(o.sharingPort, 10300);
    EXPECT_EQ(o.sharingMode, 1);
    EXPECT_EQ(o.sharingMaxClients, 1);
    EXPECT_EQ(optionsOf({"-cs", "7,r,3,4"}).sharingMaxClients, 3);
    EXPECT_EQ(optionsOf({"-cs", "7,r,2"}).sharingMode, 0);

    // In turn: an unknown access, a missing client count, port 0, no clients, a port that is no
    // number, and nothing at all. The parser throws for each of them, but the option reader does
    // not pass that on and leaves sharing off.
    for (std::string malformed : {"10300,w,1", "10300,rw", "0,r,1", "10300,r,0", "x,r,1", ""}) {
        EXPECT_THROW(parseSharingArguments(malformed), ErrorCode) << malformed;
        EXPECT_FALSE(optionsOf({"-cs", malformed, "-v", "a.vpl"}).shareConnection) << malformed;
    }
    EXPECT_FALSE(optionsOf({"-v", "a.vpl", "-cs"}).shareConnection);
}

// The place after -pin decides, not the text: the same "1234" after -c stays readable. Each
// argument is followed by a space, the last one too, and a -pin at the end has no value to mask.
TEST(Options, LoggedCommandLineMasksEveryPinValue) {
    struct Case {
        std::initializer_list<std::string> args;
        std::string logged;
    } cases[] = {
        {{"-v", "a.vpl", "-pin", "1234", "-c", "1234"},
         "C:\\tools\\quarn.exe -v a.vpl -pin **** -c 1234 "},
        {{"-v", "a.vpl"}, "C:\\tools\\quarn.exe -v a.vpl "},
        // The option reader takes the first -pin; the others are masked all the same.
        {{"-pin", "1234", "-PIN", "5678", "-Pin", "9999"},
         "C:\\tools\\quarn.exe -pin **** -PIN **** -Pin **** "},
        {{"-v", "a.vpl", "-pin"}, "C:\\tools\\quarn.exe -v a.vpl -pin "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commandLineText(argsOf(c.args)), c.logged);
}

} // namespace
} // namespace quarn
