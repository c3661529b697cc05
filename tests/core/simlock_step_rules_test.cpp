#include "core/CertificateTarget.h"
#include "core/SimLockFailureLine.h"
#include "core/SimLockPath.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarn {
namespace {

TEST(SimLockDataFilePathTest, ReplacesOnlyTheExtensionOfTheFileName) {
    struct Case {
        std::string simLockFile;
        std::string expected;
    };
    const Case cases[] = {
        {"C:\\pkg\\lock.bin", "C:\\pkg\\lock.rpl"},
        {"C:\\pkg\\lock.v2.bin", "C:\\pkg\\lock.v2.rpl"}, // the last "." of the name
        {"C:\\pkg\\lock.RPL", "C:\\pkg\\lock.rpl"},
        // A "." in a folder name is no extension of the file.
        {"C:\\RM1_v2.5\\lock", "C:\\RM1_v2.5\\lock.rpl"},
        {"C:\\RM1_v2.5\\lock.bin", "C:\\RM1_v2.5\\lock.rpl"},
        {"C:\\pkg.d\\sub/lock", "C:\\pkg.d\\sub/lock.rpl"},
        // A package entry without a name still stays in the package folder.
        {"C:\\pkg\\", "C:\\pkg\\.rpl"},
        {"lock", "lock.rpl"},
        {"", ".rpl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.simLockFile);
        EXPECT_EQ(simLockDataFilePath(c.simLockFile), c.expected);
    }
}

TEST(SimLockDataFilePathTest, RplExtensionIgnoresCase) {
    struct Case {
        std::string path;
        bool expected;
    };
    const Case cases[] = {
        {"C:\\x\\lock.rpl", true},
        {"C:\\x\\LOCK.RPL", true},
        {"C:\\x\\lock.Rpl", true},
        {".rpl", true},
        {"C:\\x\\lock.txt", false},
        {"C:\\x\\lock.rpl.txt", false},
        {"C:\\x\\lockrpl", false},
        {"rpl", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(hasRplExtension(c.path), c.expected);
    }
}

TEST(SimLockFailureLineTest, NamesTheCauseOfEachCode) {
    struct Case {
        int code;
        std::string expected;
    };
    const Case cases[] = {
        {19, "Failed to write SIM lock (Inner cause: NOT OK)."},
        {20, "Failed to write SIM lock (Inner cause: NOT ALLOWED)."},
        {21, "Failed to write SIM lock (Inner cause: FAIL)."},
        {22, "Failed to write SIM lock (Inner cause: IMEI FAILURE)."},
        {23, "Failed to write SIM lock (Inner cause: SIGNATURE FAILURE)."},
        {24, "Failed to write SIM lock (Inner cause: PUBLIC KEY FAILURE)."},
        {25, "Failed to write SIM lock (Inner cause: HW SIGNATURE FAILURE)."},
        {26, "Failed to write SIM lock."},
        {27, "Failed to write SIM lock (Inner cause: UNKNOWN)."},
        {28, "Failed to write SIM lock."},
        {29, "Failed to write SIM lock (Phone IMEI number does not match SIM lock data)."},
        {30, "Failed to write SIM lock (SIM lock data was empty)."},
        {31, "Failed to write SIM lock (Cyclic redundancy check failed)."},
        // The step's own codes and those of the certificate work already
        // showed their line; they get the plain one as a second.
        {2, "Failed to write SIM lock."},
        {14, "Failed to write SIM lock."},
        {17, "Failed to write SIM lock."},
        {32, "Failed to write SIM lock."},
        {33, "Failed to write SIM lock."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(simLockFailureLine(c.code), c.expected);
    }
}

TEST(CertificateTargetTest, FollowsTheSchemesTheProductSupports) {
    const std::int16_t yes = kFlagTrue;
    const std::int16_t no = kFlagFalse;
    struct Case {
        std::int16_t first;
        std::int16_t second;
        std::optional<std::int32_t> expected;
    };
    const Case cases[] = {
        {yes, yes, 2},
        {no, yes, 0},
        {yes, no, 1},
        {no, no, std::nullopt},
        // Only -1 (true) counts as true; any other non-zero value is no flag.
        {1, yes, std::nullopt},
        {yes, 1, std::nullopt},
        {no, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        EXPECT_EQ(certificateTargetFor(c.first, c.second), c.expected);
    }
}

} // namespace
} // namespace quarn
