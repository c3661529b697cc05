// A flash that fails on every attempt: the variant fails however many
// attempts -r allows, with its reason shown, listed and counted, and the
// next package is flashed on the connection opened again.

#include "SampleBatch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

const std::string kListFile = "quarn_ListOfFailedVariants_00.txt";

class FlashLastAttempt : public SampleBatch {};

TEST_F(FlashLastAttempt, EveryAttemptFailingFailsTheVariant) {
    for (int attempts = 1; attempts <= 3; ++attempts) {
        SCOPED_TRACE("-r " + std::to_string(attempts));
        // Every flash of A fails; B's first one (the next call) works.
        std::string profile;
        for (int k = 1; k <= attempts; ++k)
            profile += "fail.IFlasher.Flash." + std::to_string(k) + " = 0x80004005 Flash broke\n";
        DeleteFileA(dir_.file(kListFile).c_str());
        RunResult result =
            run({"A.vpl", "B.vpl"}, {"-ss", "-r", std::to_string(attempts)}, profile);

        EXPECT_EQ(result.exitCode, 0u) << result.output;
        EXPECT_TRUE(
            contains(result.output, "Successful : 1    Failed : 1    Failure rate : 50.00%"))
            << result.output;
        EXPECT_EQ(readFile(dir_.file(kListFile)), dir_.file("A.vpl") + "\r\n");
        EXPECT_FALSE(logHas("A (1/2) : done."));
        EXPECT_FALSE(logHas("A (1/2) : Flashing done."));
        EXPECT_TRUE(logHas("B (2/2) : done."));

        // The reason once for each attempt: before each retry, and for the
        // failed variant; a retry line for each attempt but the last.
        EXPECT_EQ(logged("A (1/2) : Flash broke (0x80004005)"), static_cast<std::size_t>(attempts));
        const std::vector<std::string> rawLog = lines(logContent_);
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(countLinesStarting(rawLog, "A (1/2) : Retry " + std::to_string(k)),
                      k < attempts ? 1u : 0u)
                << "retry " << k;

        // All attempts on A, then the connection closed, opened again with
        // the same connection string, and B flashed once on it.
        const std::size_t loadB = find("IVariantPackageLoader.Load(\"" + dir_.file("B.vpl"));
        ASSERT_LT(loadB, journal_.size());
        std::size_t flashesOfA = 0;
        std::size_t lastFlashOfA = 0;
        for (std::size_t i = 0; i < loadB; ++i)
            if (journalAt(i).starts_with("IFlasher.Flash(")) {
                ++flashesOfA;
                lastFlashOfA = i;
            }
        EXPECT_EQ(flashesOfA, static_cast<std::size_t>(attempts));
        const std::size_t close = find("IConnection.Close()", lastFlashOfA);
        const std::size_t reopen = find("IConnection.Open(", close);
        ASSERT_LT(reopen, loadB);
        EXPECT_EQ(journalAt(reopen), journalAt(find("IConnection.Open(")));
        EXPECT_EQ(count("IFlasher.Flash("), static_cast<std::size_t>(attempts) + 1);
        EXPECT_LT(find("IFlasher.Flash(", loadB), journal_.size());
        EXPECT_TRUE(logHas("Connection reopened."));
    }
}

} // namespace
} // namespace quarn::e2e
