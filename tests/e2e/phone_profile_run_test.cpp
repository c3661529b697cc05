// quarn against one phone of several that the simulated Product API's profile
// describes: the connection string of -c picks the phone, whose identity
// names the SPR file and whose journal holds the run's calls.

#include "QuarnRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

TEST(PhoneProfileRun, TheConnectionStringPicksThePhone) {
    struct Case {
        const char* connection;
        const char* sprFile; // named after the phone's product type and id
        const char* journal; // the phone's own journal, or none
    };
    const Case cases[] = {
        {"USB DEVICE_INDEX:2", "RM2002_000000000000002.spr", "phone2.journal"},
        {"USB DEVICE_INDEX:1", "RM1001_000000000000001.spr", "phone1.journal"},
        // No keys for this phone: the profile's plain identity.
        {"USB DEVICE_INDEX:3", "RM1234_004401ABCDEF012.spr", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection);
        TempDir dir;
        copyFolder(samplesFolder(), dir.path());
        const std::string out = dir.path() + "out\\";
        ASSERT_TRUE(CreateDirectoryA(out.c_str(), nullptr));
        const std::string profile = "product_type = RM-1234\n"
                                    "device.1.product_type = RM-1001\n"
                                    "device.1.product_id = 000000000000001\n"
                                    "device.1.journal = " +
                                    dir.file("phone1.journal") +
                                    "\n"
                                    "device.2.product_type = RM-2002\n"
                                    "device.2.product_id = 000000000000002\n"
                                    "device.2.journal = " +
                                    dir.file("phone2.journal") + "\n";
        RunSetup setup;
        setup.arguments = {
            "-v", dir.file("QM7_Sample.vpl"), "-c", c.connection, "-po", out, "-pl", dir.path()};
        setup.workingDirectory = dir.path();
        setup.environment = simulatorEnvironment(dir, profile);
        const RunResult result = runQuarn(setup);
        EXPECT_EQ(result.exitCode, 0u) << result.output;
        EXPECT_TRUE(fileExists(out + c.sprFile)) << result.output;

        const std::string connection =
            "IConnection.Open(\"BUS_NAME:" + std::string(c.connection) + "\")";
        for (const char* phoneJournal : {"phone1.journal", "phone2.journal"}) {
            SCOPED_TRACE(phoneJournal);
            const bool ours = c.journal && std::string(c.journal) == phoneJournal;
            ASSERT_EQ(fileExists(dir.file(phoneJournal)), ours);
            if (!ours)
                continue;
            // The phone's journal is the whole session, call for call as the
            // journal of the whole process has it.
            const std::vector<std::string> calls = lines(readFile(dir.file(phoneJournal)));
            EXPECT_EQ(calls, lines(readFile(dir.file("journal.txt"))));
            EXPECT_LT(findLineStarting(calls, connection), calls.size());
            EXPECT_LT(findLineStarting(calls, "ISprGenerator.Generate("), calls.size());
        }
    }
}

} // namespace
} // namespace quarn::e2e
