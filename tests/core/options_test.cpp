#include "core/ErrorCode.h"
#include "core/Options.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

const std::string kCwd = "C:\\work\\";

Arguments argsOf(std::initializer_list<std::string> rest) {
    Arguments args{"C:\\tools\\quarn.exe"};
    args.insert(args.end(), rest);
    return args;
}

RunOptions optionsOf(std::initializer_list<std::string> rest) {
    return readCommandLine(argsOf(rest), kCwd, test::fakePaths()).options;
}

TEST(Options, FlagsMatchWholeArgumentsInAnyCase) {
    EXPECT_TRUE(hasFlag("-sf", argsOf({"-SF"})));
    EXPECT_TRUE(hasFlag("-sf", argsOf({"-sf", "-SF"})));
    EXPECT_FALSE(hasFlag("-sf", argsOf({"-sfx"})));
    EXPECT_FALSE(hasFlag("-sf", argsOf({"/sf"})));
}

TEST(Options, ValueIsTheArgumentAfterTheFirstOccurrenceThatIsNotLast) {
    EXPECT_EQ(optionValue("-pl", argsOf({"-pl", "C:\\a", "-pl", "C:\\b"})), "C:\\a");
    EXPECT_EQ(optionValue("-pl", argsOf({"-v", "x", "-pl"})), "");
    EXPECT_EQ(optionValue("-pin", argsOf({"-PIN", "AbC"})), "AbC");
    // The value is taken even when it looks like an option.
    EXPECT_EQ(optionValue("-pl", argsOf({"-pl", "-po", "C:\\out"})), "-po");
}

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

TEST(Options, PathsAreNormalised) {
    RunOptions o = optionsOf({"-pl", "logs", "-po", "C:/out", "-pa", "C:\\pa\\..\\api\\pa_root.dll",
                              "-prdc", "certs\\.\\rd.bin"});
    EXPECT_EQ(o.logDirectory, "C:\\work\\logs\\");
    EXPECT_EQ(o.sprDirectory, "C:\\out\\");
    EXPECT_EQ(o.productApiPath, "C:\\api\\pa_root.dll");
    EXPECT_EQ(o.rdCertificatePath, "C:\\work\\certs\\rd.bin");
    EXPECT_EQ(optionsOf({"-pl", "-po", "C:\\out"}).logDirectory, "C:\\work\\-po\\");
}

TEST(Options, OverlongPathIsReported) {
    EXPECT_TRUE(
        readCommandLine(argsOf({"-pl", "C:\\" + std::string(300, 'x')}), kCwd, test::fakePaths())
            .pathTooLong);
    EXPECT_FALSE(readCommandLine(argsOf({"-pl", "C:\\x"}), kCwd, test::fakePaths()).pathTooLong);
}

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

TEST(Options, SharingArguments) {
    RunOptions o = optionsOf({"-cs", "10300,RW,1"});
    EXPECT_TRUE(o.shareConnection);
    EXPECT_EQ(o.sharingPort, 10300);
    EXPECT_EQ(o.sharingMode, 1);
    EXPECT_EQ(o.sharingMaxClients, 1);
    EXPECT_EQ(optionsOf({"-cs", "7,r,3,4"}).sharingMaxClients, 3);
    EXPECT_EQ(optionsOf({"-cs", "7,r,2"}).sharingMode, 0);

    for (std::string malformed : {"10300,w,1", "10300,rw", "0,r,1", "10300,r,0", "x,r,1", ""}) {
        EXPECT_THROW(parseSharingArguments(malformed), ErrorCode) << malformed;
        EXPECT_FALSE(optionsOf({"-cs", malformed, "-v", "a.vpl"}).shareConnection) << malformed;
    }
    EXPECT_FALSE(optionsOf({"-v", "a.vpl", "-cs"}).shareConnection);
}

TEST(Options, LoggedCommandLineMasksOnlyThePinValue) {
    Arguments args = argsOf({"-v", "a.vpl", "-pin", "1234", "-c", "1234"});
    EXPECT_EQ(commandLineText(args, optionValueIndex("-pin", args)),
              "C:\\tools\\quarn.exe -v a.vpl -pin **** -c 1234 ");
    Arguments noPin = argsOf({"-v", "a.vpl"});
    EXPECT_EQ(commandLineText(noPin, optionValueIndex("-pin", noPin)),
              "C:\\tools\\quarn.exe -v a.vpl ");
}

} // namespace
} // namespace quarn
