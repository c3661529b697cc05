// -cf: the phones of a station, one connection string a line, read as a -vf
// list; the options that cannot go with it.

#include "core/ErrorCode.h"
#include "core/Options.h"
#include "core/PhoneName.h"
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
        // Lines of only blanks and tabs name no phone; the blanks and tabs
        // around a connection string are not part of it.
        {"blanks and tabs between phones",
         "USB DEVICE_INDEX:1\r\n   \r\n\t\r\n \t \nUSB DEVICE_INDEX:2\r\n",
         {"BUS_NAME:USB DEVICE_INDEX:1", "BUS_NAME:USB DEVICE_INDEX:2"}},
        {"blanks and tabs around a string",
         "  USB DEVICE_INDEX:1\t \r\n\tBUS_NAME:USB\tDEVICE_INDEX:2  \n",
         {"BUS_NAME:USB DEVICE_INDEX:1", "BUS_NAME:USB\tDEVICE_INDEX:2"}},
        {"a last line of blanks", "USB DEVICE_INDEX:1\n   ", {"BUS_NAME:USB DEVICE_INDEX:1"}},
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
        {"only blanks and tabs", {"-cf", kList}, {{kList, " \t \r\n\t\r\n"}}, kNoPackagesFound},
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

// What cannot be a connection string is refused before anything runs, the
// line named: a control character (an escape sequence would act on the
// screen that shows the line; CR-only line ends leave CRs in one long line),
// a line longer than a connection string can be, one phone named twice, and
// more phones than the log ring has numbers beside the station's own.
TEST(PhoneList, LinesThatNameNoPhoneOrOnePhoneTwiceAreRefused) {
    struct Case {
        const char* name;
        std::string content;
        int code;
        std::string message; // a part of it
    };
    std::string phones99, phones100;
    for (int i = 1; i <= 100; ++i)
        (i < 100 ? phones99 : phones100) += "USB DEVICE_INDEX:" + std::to_string(i) + "\r\n";
    phones100 = phones99 + phones100;
    const Case cases[] = {
        {"an escape sequence", "USB DEVICE_INDEX:1\r\nUSB \x1b[2J DEVICE_INDEX:2\r\n",
         kStationProblem,
         "Line 2 of the file containing connection strings holds a control "
         "character (0x1B)"},
        {"CR-only line ends", "USB DEVICE_INDEX:1\rUSB DEVICE_INDEX:2\r", kStationProblem,
         "Line 1 of the file containing connection strings holds a control character (0xD, a "
         "CR without its LF"},
        {"a form feed after a blank line", "\r\nUSB\f\r\n", kStationProblem, "Line 2 of"},
        {"a DEL", "USB\x7f\r\n", kStationProblem, "(0x7F)"},
        {"the longest line", "USB DEVICE_INDEX:1 SERIAL_NUM:" + std::string(225, '7'), 0, ""},
        {"a line too long", "\r\nUSB DEVICE_INDEX:1 SERIAL_NUM:" + std::string(226, '7'),
         kStationProblem,
         "Line 2 of the file containing connection strings is 256 characters "
         "long: a connection string has at most 255."},
        {"a line of 40,000 characters", std::string(40000, 'U'), kStationProblem,
         "is 40000 characters long"},
        {"one phone twice", "USB DEVICE_INDEX:1\r\nUSB DEVICE_INDEX:2\r\nUSB DEVICE_INDEX:1\r\n",
         kPhoneInUse,
         "Lines 1 and 3 of the file containing connection strings name the same "
         "phone (BUS_NAME:USB DEVICE_INDEX:1)"},
        {"one phone twice, written otherwise",
         "usb  device_index:1\r\n\r\nBUS_NAME:USB\tDEVICE_INDEX:001\r\n", kPhoneInUse,
         "Lines 1 and 3 of"},
        {"its fields in another order",
         "USB DEVICE_INDEX:1 SERIAL_NUM:AB\r\nUSB SERIAL_NUM:ab DEVICE_INDEX:1\r\n", kPhoneInUse,
         "Lines 1 and 2 of"},
        {"phones that differ",
         "USB DEVICE_INDEX:1\r\nUSB DEVICE_INDEX:10\r\nUSB\r\n"
         "USB DEVICE_INDEX:1 SERIAL_NUM:AB\r\nUSB2 DEVICE_INDEX:1\r\n",
         0, ""},
        {"99 phones", phones99, 0, ""},
        {"100 phones", phones100, kNoFreeLogNumber,
         "names 100 phones: the log ring has 100 numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = validated({"-cf", kList}, {{kList, c.content}});
        EXPECT_EQ(outcome.code, c.code) << outcome.message;
        EXPECT_TRUE(outcome.message.find(c.message) != std::string::npos) << outcome.message;
        // The message shows no control character of the file.
        for (char ch : outcome.message)
            EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << outcome.message;
    }
}

// The name by which quarns tell one phone from another: the connection
// string as the Product API reads it.
TEST(PhoneName, OneNameForEveryWayOfWritingOnePhone) {
    struct Case {
        const char* given;
        const char* name;
    };
    const Case cases[] = {
        {"USB DEVICE_INDEX:2", "BUS_NAME:USB DEVICE_INDEX:2"},
        {"  usb \t device_index:2\t", "BUS_NAME:USB DEVICE_INDEX:2"},
        {"BUS_NAME: USB  DEVICE_INDEX:2", "BUS_NAME:USB DEVICE_INDEX:2"},
        {"bus_name:usb DEVICE_INDEX:02", "BUS_NAME:USB DEVICE_INDEX:2"},
        {"USB DEVICE_INDEX:000", "BUS_NAME:USB DEVICE_INDEX:0"},
        {"USB SERIAL_NUM:x1 DEVICE_INDEX:2 DEVICE_INDEX:2",
         "BUS_NAME:USB DEVICE_INDEX:2 SERIAL_NUM:X1"},
        // Not a number: as it stands.
        {"USB DEVICE_INDEX:0x2", "BUS_NAME:USB DEVICE_INDEX:0X2"},
        {"USB DEVICE_INDEX:", "BUS_NAME:USB DEVICE_INDEX:"},
        // A serial number keeps its zeros; the bus stays first.
        {"ZZ SERIAL_NUM:007 AA:1", "BUS_NAME:ZZ AA:1 SERIAL_NUM:007"},
        {"", "BUS_NAME:GRDX_USB DEVICE_INDEX:0 SERIAL_NUM:000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(phoneName(c.given), c.name) << c.given;

    // The system object's name: one for one phone, another for another, and
    // a name the system takes whatever the string holds.
    const std::string name = phoneClaimObjectName("usb device_index:02");
    EXPECT_EQ(name, phoneClaimObjectName("BUS_NAME:USB DEVICE_INDEX:2"));
    EXPECT_NE(name, phoneClaimObjectName("BUS_NAME:USB DEVICE_INDEX:3"));
    EXPECT_TRUE(name.starts_with("Global\\quarn.phone.")) << name;
    const std::string odd = phoneClaimObjectName("USB\\X " + std::string(300, 'Y'));
    EXPECT_EQ(odd.size(), name.size());
    EXPECT_EQ(odd.find('\\'), odd.rfind('\\')) << odd;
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
