/*
 * Runs one enciphered SIM lock file through key lookup, deciphering, field parsing and the write
 * to a fake phone as a single chain.
 */
#include "core/PrivateKeySetting.h"
#include "simlock/SimLockDataFile.h"
#include "simlock_fake_channel.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace quarn {
namespace {

TEST(SimLockFileTest, EncipheredFileWithTheProcessKeyReachesThePhone) {
    // The process reads its key setting once, at the first enciphered file.
    ASSERT_EQ(
        _putenv_s(simLockKeyFileVariable, test::testDataPath("simlock/test-key.pkcs8.b64").c_str()),
        0);
    std::vector<std::string> log;
    SimLockDataFile file =
        openSimLockDataFile(test::testDataPath("simlock/enciphered-many-lines.rpl"),
                            [&](const std::string& line) { log.push_back(line); });
    // The callback takes log lines from the open; a file that deciphers cleanly must produce none.
    EXPECT_TRUE(log.empty());
    file.parseFields(simLockSectionMarker);
    EXPECT_EQ(file.fields().imei, "356938035643809");
    EXPECT_EQ(file.fields().dongle, "D-0042");

    test::FakeChannel channel;
    // The IMEI has to equal the file's own, otherwise the write is refused before a message is
    // sent.
    file.writeToPhone(ComPtr<IMessageChannel>::share(&channel), "356938035643809");
    EXPECT_FALSE(channel.sent.empty());
}

} // namespace
} // namespace quarn
