// What a run on an unattended line must never do: go unlogged without a word,
// write a secret into the log, lose a variant to a path that does not fit, or
// wait silently for a key that nobody can press.

#include "QuarnFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

// The search moves on by one character after a hit, so overlapping hits count too: "aa" is found
// twice in "aaa". The tests use it where a message must appear exactly once, which contains()
// could not tell from a repeated one.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The sample packages in a private folder, run from there with -vf.
class UnattendedRun : public QuarnFixture {
  protected:
    // Each test gets a fresh copy because the runs leave their log and variant lists in dir_, and
    // some tests add folders there.
    void SetUp() override { copyFolder(samplesFolder(), dir_.path()); }

    // Runs quarn with these arguments against the simulated Product API; profile holds the
    // simulator's settings. The tests read journalText_ only after this returns.
    RunResult run(std::vector<std::string> arguments, const std::string& profile = "",
                  std::map<std::string, std::string> environment = {}) {
        RunSetup setup;
        setup.arguments = std::move(arguments);
        setup.environment = simulatorEnvironment(dir_, profile);
        // Written after the simulator's own variables, so a value given by the test wins when both
        // use the same name.
        for (auto& [name, value] : environment)
            setup.environment[name] = value;
        return runAndRead(setup);
    }

    // A folder inside ours whose path, with its final "\", is `length` long.
    std::string folderOfLength(std::size_t length) const {
        // The base path must be shorter than length; one that is already as long is returned
        // unchanged.
        std::string path = dir_.path();
        // Windows limits a single folder name to 255 characters, so the path grows in segments of
        // at most 200, with one character kept for each "\". From 60 characters to 250 it takes
        // one segment of 189 plus "\"; to 300 it takes 200 plus "\" (261), then 38 plus "\".
        while (path.size() < length) {
            const std::size_t segment = std::min<std::size_t>(200, length - path.size() - 1);
            path += std::string(segment, 'd') + "\\";
        }
        std::filesystem::create_directories(path);
        return path;
    }

    // Full paths, because the list of failed variants is compared with them.
    std::string qm7() const { return dir_.file("QM7_Sample.vpl"); }
    std::string kalo() const { return dir_.file("KALO_Sample.vpl"); }
};

// The general message, which names no path. It serves only to check that this wording does not
// appear.
const std::string kPathTooLong =
    "\nERROR: A given path or the working directory is longer than 260 characters.";

// The numbers: 250 characters of folder plus 12 for "quarn_00.log" make 262, two over the limit.
TEST_F(UnattendedRun, LogFolderWhoseLogFileDoesNotFitEndsTheRunBeforeItStarts) {
    // The folder fits in 260 characters; the log file name behind it does not.
    const std::string logs = folderOfLength(250);
    RunResult result = run({"-v", qm7(), "-pl", logs, "-sf", "-ss", "-sv"});
    EXPECT_EQ(result.exitCode, 37u) << result.output;
    // The message names the path that the run built, not "a given path".
    EXPECT_FALSE(contains(result.output, kPathTooLong)) << result.output;
    EXPECT_TRUE(contains(result.output, "longer than 260 characters")) << result.output;
    EXPECT_TRUE(contains(result.output, "quarn_00.log")) << result.output;
    EXPECT_TRUE(journalText_.empty()) << "the Product API was loaded:\n" << journalText_;
}

TEST_F(UnattendedRun, LogThatCannotBeWrittenIsShownOnceInRed) {
    // A folder stands where the log file goes: no line can be written.
    ASSERT_TRUE(CreateDirectoryA(dir_.file("quarn_00.log").c_str(), nullptr));
    // Every log line of this run fails, yet the variant is still processed, the exit code stays 0
    // and the problem is reported a single time.
    RunResult result = run({"-v", qm7(), "-sf", "-ss", "-sv"});
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    const std::string problem = "\nERROR: A line could not be written to the log file " +
                                dir_.file("quarn_00.log") + ": the log is incomplete.";
    EXPECT_EQ(occurrences(result.output, problem), 1u) << result.output;
    EXPECT_TRUE(contains(result.output, "QM7_Sample (1/1) : done.")) << result.output;
}

// The SPR name adds 26 characters to the 250 of the folder, 276 in all. Both variants meet the
// same limit, so each must fail under its own label while the run goes on to the next.
TEST_F(UnattendedRun, SprPathThatDoesNotFitFailsOnlyItsVariant) {
    // The output folder fits; the SPR file name behind it does not.
    const std::string out = folderOfLength(250);
    RunResult result = run({"-v", dir_.file("*_Sample.vpl"), "-po", out, "-sf", "-ss"});
    // Failed variants do not change the exit code; they show in the summary and in the list of
    // failed variants.
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    const std::string sprPath = out + "RM1234_004401ABCDEF012.spr";
    for (const std::string label : {"KALO_Sample (1/2) : ", "QM7_Sample (2/2) : "})
        EXPECT_TRUE(contains(result.output,
                             label + "SPR file path is longer than 260 characters: " + sprPath))
            << result.output;
    EXPECT_TRUE(contains(result.output, "Successful : 0    Failed : 2    Failure rate : 100.00%"))
        << result.output;
    EXPECT_EQ(readFile(dir_.file("quarn_ListOfFailedVariants_00.txt")),
              kalo() + "\r\n" + qm7() + "\r\n");
    // The length is checked before the Product API is asked to generate anything.
    EXPECT_FALSE(contains(journalText_, "ISprGenerator.Generate(")) << journalText_;
}

// The switch is recognised in any mix of case and logged as it was typed; only the value after it
// is replaced.
TEST_F(UnattendedRun, EveryPinIsMaskedInTheLog) {
    RunResult result = run({"-v", qm7(), "-sv", "-pin", "4711", "-PIN", "8150", "-Pin", "2342"});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    const std::string log = readFile(dir_.file("quarn_00.log"));
    EXPECT_TRUE(contains(log, " -pin **** -PIN **** -Pin **** \r\n")) << log;
    // Searches the whole log, since a PIN could also leak outside the logged command line.
    for (const char* pin : {"4711", "8150", "2342"})
        EXPECT_FALSE(contains(log, pin)) << log;
}

TEST_F(UnattendedRun, VariantListWithVIsNotLookedAt) {
    // 312 characters, so merely checking the length of this path would already show in the result.
    const std::string overlong = "C:\\" + std::string(300, 'x') + "\\list.txt";
    RunResult result = run({"-v", qm7(), "-vf", overlong, "-sf", "-ss", "-sv"});
    EXPECT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(result.output, "QM7_Sample (1/1) : done.")) << result.output;
}

TEST_F(UnattendedRun, SharingPromptWithoutConsoleInputSaysItDoesNotWait) {
    const std::string port = std::to_string(freeLoopbackPort());
    RunResult result = run({"-v", qm7(), "-sf", "-ss", "-sv", "-cs", port + ",rw,1"});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    const std::string said = "no console input: continuing without waiting";
    EXPECT_EQ(occurrences(result.output, said), 1u) << result.output;
    const auto log = logTexts(readFile(dir_.file("quarn_00.log")));
    // The notice must be the very next log entry. Both positions are asserted first because
    // dereferencing end() is undefined.
    const auto started = std::find(log.begin(), log.end(), "Connection sharing started.");
    ASSERT_NE(started, log.end());
    ASSERT_NE(started + 1, log.end());
    EXPECT_EQ(*(started + 1), said);
}

TEST_F(UnattendedRun, KeySettingProblemNeverCarriesTheKey) {
    // The operator put the key text itself into the setting.
    std::string key = readFile(testDataFolder() + "simlock\\test-key.pkcs8.b64");
    // Joined into one line so that the 16-character blocks compared below contain no line break.
    // Any leaked stretch of 31 characters or more within those blocks covers at least one of them
    // completely.
    key.erase(std::remove(key.begin(), key.end(), '\n'), key.end());
    const std::string data = testDataFolder() + "simlock\\";
    RunResult result = run(
        {"-v", kalo(), "-siml", "-psiml", data + "enciphered-one-line.rpl", "-sf", "-ss", "-sv"},
        "", {{"QUARN_SIMLOCK_KEY_FILE", key}});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    const std::string log = readFile(dir_.file("quarn_00.log"));
    EXPECT_TRUE(contains(log, "KALO_Sample (1/1) : SIM lock data file is enciphered but the "
                              "private key file (QUARN_SIMLOCK_KEY_FILE) does not exist.\r\n"))
        << log;
    // Not the whole key, nor any recognisable piece of it.
    for (std::size_t at = 0; at + 16 <= key.size(); at += 16)
        ASSERT_FALSE(contains(log, key.substr(at, 16))) << "key text in the log at " << at;
    // The missing key file does not end the variant at once: it goes on to the SIM lock step and
    // fails there with a second message.
    EXPECT_TRUE(contains(log, "KALO_Sample (1/1) : Failed to write SIM lock (Phone IMEI number "
                              "does not match SIM lock data)."))
        << log;
}

// Here the setting names an existing key file, but the data was enciphered for another key. The
// IMEI message alone would point to the wrong phone, so the deciphering failure has to be logged
// ahead of it.
TEST_F(UnattendedRun, KeyThatDoesNotOpenTheFileIsToldApartFromAWrongPhone) {
    const std::string data = testDataFolder() + "simlock\\";
    RunResult result = run(
        {"-v", kalo(), "-siml", "-psiml", data + "enciphered-other-key.rpl", "-sf", "-ss", "-sv"},
        "", {{"QUARN_SIMLOCK_KEY_FILE", data + "test-key.pkcs8.b64"}});
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    const auto log = logTexts(readFile(dir_.file("quarn_00.log")));
    const std::string label = "KALO_Sample (1/1) : ";
    const auto deciphered = std::find(
        log.begin(), log.end(),
        label + "SIM lock data file could not be deciphered with the configured private key.");
    const auto imei = std::find(
        log.begin(), log.end(),
        label + "Failed to write SIM lock (Phone IMEI number does not match SIM lock data).");
    EXPECT_NE(deciphered, log.end());
    // Both iterators point into the same vector, so the smaller one is the earlier log line.
    EXPECT_LT(deciphered, imei);
}

} // namespace
} // namespace quarn::e2e
