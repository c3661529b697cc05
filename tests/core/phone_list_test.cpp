// -cf: the phones of a station, one connection string a line, read as a -vf
// list; the options that cannot go with it.

#include "core/ErrorCode.h"
#include "core/Options.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

const std::string kPackage = "C:\\pkgs\\a.vpl";
const std::string kList = "C:\\work\\phones.txt";

struct Outcome {
    int code = 0; // 0: accepted
    std::vector<std::string> phones;
    std::int32_t hangLimitSeconds = 0;
    std::string message;
};

Outcome validated(const std::vector<std::string>& arguments,
                  std::map<std::string, std::string> files) {
    files.emplace(kPackage, "x");
    const PathPlatform paths = test::fakePaths(std::move(files));
    Arguments args{"C:\\tools\\quarn.exe", "-v", kPackage};
    args.insert(args.end(), arguments.begin(), arguments.end());
    CommandLine commandLine = readCommandLine(args, "C:\\work\\", paths);
    Outcome outcome;
    try {
        validate(commandLine, paths);
    } catch (const ErrorCode& e) {
        outcome.code = e.value();
        outcome.message = e.message();
    }
    outcome.phones = commandLine.options.phoneConnections;
    outcome.hangLimitSeconds = commandLine.options.hangLimitSeconds;
    return outcome;
}

TEST(PhoneList, EachLineIsAPhoneNormalisedAsMinusC) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> phones;
    };
    const Case cases[] = {
        {"CR LF lines, blank ones skipped",
         "usb device_index:1\r\n\r\nUSB DEVICE_INDEX:2\r\nBUS_NAME:USB SERIAL_NUM:ab12\r\n",
         {"BUS_NAME:USB DEVICE_INDEX:1", "BUS_NAME:USB DEVICE_INDEX:2",
          "BUS_NAME:USB SERIAL_NUM:AB12"}},
        {"LF lines, no last line end",
         "USB DEVICE_INDEX:1\nUSB DEVICE_INDEX:3",
         {"BUS_NAME:USB DEVICE_INDEX:1", "BUS_NAME:USB DEVICE_INDEX:3"}},
        {"UTF-8 with its byte-order mark",
         "\xEF\xBB\xBFUSB DEVICE_INDEX:4\r\n",
         {"BUS_NAME:USB DEVICE_INDEX:4"}},
        {"UTF-16 with its byte-order mark",
         std::string("\xFF\xFEU\0S\0B\0\r\0\n\0", 12),
         {"BUS_NAME:USB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = validated({"-cf", kList}, {{kList, c.content}});
        EXPECT_EQ(outcome.code, 0) << outcome.message;
        EXPECT_EQ(outcome.phones, c.phones);
    }
}

TEST(PhoneList, FaultsOfTheListAndOptionsThatCannotGoWithIt) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> files;
        int code;
    };
    const std::map<std::string, std::string> twoPhones = {{kList, "USB DEVICE_INDEX:1\nUSB "
                                                                  "DEVICE_INDEX:2\n"}};
    const std::map<std::string, std::string> onePhone = {{kList, "USB DEVICE_INDEX:1\n"}};
    const Case cases[] = {
        // The codes of the same faults of a -vf list.
        {"no such file", {"-cf", kList}, {}, kPackageListNotFound},
        {"only blank lines", {"-cf", kList}, {{kList, "\r\n\r\n"}}, kNoPackagesFound},
        {"empty", {"-cf", kList}, {{kList, ""}}, kNoPackagesFound},
        {"no text", {"-cf", kList}, {{kList, std::string("USB\0\0", 5)}}, kListNotText},
        {"a device", {"-cf", "C:\\work\\COM1"}, {}, kNotAFile},
        {"a folder", {"-cf", "C:\\pkgs"}, {}, kNotAFile},
        // -c beside the list of phones.
        {"-c and -cf", {"-cf", kList, "-c", "USB"}, twoPhones, kStationProblem},
        // One port cannot be shared by several phones; one phone may share it.
        {"-cs with two phones", {"-cf", kList, "-cs", "5000,r,2"}, twoPhones, kStationProblem},
        {"-cs with one phone", {"-cf", kList, "-cs", "5000,r,2"}, onePhone, 0},
        {"-hang beyond a day", {"-cf", kList, "-hang", "86401"}, twoPhones, kNumberTooLarge},
        {"-hang of a day", {"-cf", kList, "-hang", "86400"}, twoPhones, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validated(c.arguments, c.files).code, c.code);
    }
}

TEST(PhoneList, TheCheckUsesNoPhoneAndWithoutTheListNothingChanges) {
    // -check runs as today: the list is not even read.
    Outcome outcome = validated({"-cf", kList, "-check"}, {});
    EXPECT_EQ(outcome.code, 0);
    EXPECT_TRUE(outcome.phones.empty());
    outcome = validated({"-c", "USB"}, {});
    EXPECT_EQ(outcome.code, 0);
    EXPECT_TRUE(outcome.phones.empty());
    EXPECT_EQ(outcome.hangLimitSeconds, 1800);
    outcome = validated({"-cf", kList, "-hang", "90"}, {{kList, "USB\n"}});
    EXPECT_EQ(outcome.hangLimitSeconds, 90);
}

} // namespace
} // namespace quarn
