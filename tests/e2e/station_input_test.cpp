// A station's list of phones (-cf) that cannot make a sound station is
// refused before anything runs: no log, no phone process, no Product API
// call, and the message names the line. A line of the list that would reach
// a phone's process cut short, or a process's command line that would be
// cut, never starts a process that would lose its link to the station.

#include "QuarnFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

constexpr unsigned long kStationProblem = 49;
constexpr unsigned long kPhoneInUse = 53;
constexpr unsigned long kNoFreeLogNumber = 54;

// The longest command line that a process is started with whole.
constexpr std::size_t kLongestCommandLine = 32766;

class StationInput : public QuarnFixture {
  protected:
    void SetUp() override {
        copyFolder(samplesFolder(), dir_.path());
        logFolder_ = logs_.path();
    }

    // The arguments of a station on the list `phones`, with `extra`.
    std::vector<std::string> arguments(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> result = {
            "-v", dir_.file("QM7_Sample.vpl"), "-cf", dir_.file("phones.txt"), "-pl", logs_.path(),
            "-sv"};
        result.insert(result.end(), extra.begin(), extra.end());
        return result;
    }

    // The length of quarn's command line as the test starts it, for
    // arguments without blanks or quotes.
    static std::size_t commandLineLength(const std::vector<std::string>& arguments) {
        char path[MAX_PATH];
        const std::string self(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
        std::size_t length =
            self.substr(0, self.find_last_of('\\') + 1).size() + 11; // "...quarn.exe"
        for (const std::string& argument : arguments)
            length += 1 + argument.size();
        return length;
    }

    TempDir logs_;
};

TEST_F(StationInput, AListThatMakesNoSoundStationIsRefusedBeforeAnythingRuns) {
    std::string hundredPhones;
    for (int i = 1; i <= 100; ++i)
        hundredPhones += "USB DEVICE_INDEX:" + std::to_string(i) + "\r\n";
    // A station whose command line fits, but whose phone's would not: the
    // link and the phone's connection are longer than "-cf" and its path.
    std::vector<std::string> longPin = arguments({"-pin", ""});
    longPin.back() = std::string(kLongestCommandLine - 40 - commandLineLength(longPin), '1');
    ASSERT_LE(commandLineLength(longPin), kLongestCommandLine);

    struct Case {
        const char* name;
        std::string phones;
        std::vector<std::string> arguments;
        unsigned long code;
        std::string shown;
    };
    const Case cases[] = {
        {"one phone twice",
         "USB DEVICE_INDEX:1\r\nUSB DEVICE_INDEX:2\r\n\r\n usb  device_index:1 \r\n", arguments(),
         kPhoneInUse,
         "ERROR: Lines 1 and 4 of the file containing connection strings name the same phone "
         "(BUS_NAME:USB DEVICE_INDEX:1): a phone is driven by one quarn at a time."},
        {"an escape sequence", "USB DEVICE_INDEX:1\r\nUSB DEVICE_INDEX:2\x1b[2J\x1b[H\r\n",
         arguments(), kStationProblem,
         "ERROR: Line 2 of the file containing connection strings holds a control character "
         "(0x1B), which no connection string has."},
        {"CR-only line ends", "USB DEVICE_INDEX:1\rUSB DEVICE_INDEX:2\r", arguments(),
         kStationProblem,
         "ERROR: Line 1 of the file containing connection strings holds a control character "
         "(0xD, a CR without its LF: are the line ends CR only?), which no connection string "
         "has."},
        {"a line of 40,000 characters",
         "USB DEVICE_INDEX:1\r\nUSB DEVICE_INDEX:2 SERIAL_NUM:" + std::string(39970, '7') + "\r\n",
         arguments(), kStationProblem,
         "ERROR: Line 2 of the file containing connection strings is 40000 characters long: a "
         "connection string has at most 255."},
        {"100 phones", hundredPhones, arguments(), kNoFreeLogNumber,
         "ERROR: The file containing connection strings names 100 phones: the log ring has 100 "
         "numbers (00 to 99), one for the station and one for each phone, so a station has at "
         "most 99 phones."},
        {"a phone's command line too long", "USB DEVICE_INDEX:1\r\n", longPin, kStationProblem,
         "ERROR: The command line of phone 1's process would be "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir_.file("phones.txt"), c.phones);
        removeLogs();
        RunSetup setup;
        setup.arguments = c.arguments;
        setup.environment = simulatorEnvironment(dir_, "");
        setup.timeLimitMs = 120000;
        const RunResult result = runAndRead(setup);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, c.code) << result.output.substr(0, 2000);
        EXPECT_TRUE(contains(result.output, c.shown)) << result.output.substr(0, 2000);
        // Nothing ran: no phone process made a call, no log was begun, and
        // nothing of the list reached the screen.
        EXPECT_TRUE(journal_.empty()) << journalText_;
        EXPECT_FALSE(fileExists(logs_.file("quarn_00.log")));
        EXPECT_FALSE(contains(result.output, "\x1b")) << result.output;
    }
}

} // namespace
} // namespace quarn::e2e
