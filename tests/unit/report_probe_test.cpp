#include "output/RunReportFile.h"
#include "platform/FileAccess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace quarn {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// quarns beside each other that share one report start while none has
// written it yet: each probes the path before its run, then appends. No
// probe may refuse the path, and no probe may take away what another has
// appended.
TEST(ReportProbe, QuarnsSharingANewReportLoseNothing) {
    const fs::path folder =
        fs::temp_directory_path() / ("quarn-probe-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path report = folder / "report.jsonl";
    constexpr int kRounds = 60;
    constexpr int kQuarns = 4;
    for (int round = 0; round < kRounds; ++round) {
        fs::remove(report);
        std::vector<int> refused(kQuarns, 0);
        std::vector<std::thread> quarns;
        for (int k = 0; k < kQuarns; ++k) {
            quarns.emplace_back([&, k] {
                if (!canAppendTo(report.string()))
                    refused[k] = 1;
                RunReportFile file(report.string());
                file.append([&](const ReportFileState&) {
                    return "{\"round\":" + std::to_string(round) +
                           ",\"quarn\":" + std::to_string(k) + "}\n";
                });
                canAppendTo(report.string()); // a late starter's probe
            });
        }
        for (auto& quarn : quarns)
            quarn.join();
        ASSERT_EQ(std::count(refused.begin(), refused.end(), 1), 0) << "round " << round;
        ASSERT_EQ(linesOf(report).size(), static_cast<std::size_t>(kQuarns)) << "round " << round;
    }
    // Probes leave nothing behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);
    fs::remove_all(folder);
}

TEST(ReportProbe, WhatAPathAllows) {
    const fs::path folder =
        fs::temp_directory_path() / ("quarn-probe-cases-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(folder);
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "there.jsonl", std::ios::binary) << "{}\n";
    struct Case {
        fs::path path;
        bool allowed;
    };
    const Case cases[] = {
        {folder / "there.jsonl", true},
        {folder / "new.jsonl", true},
        {folder / "sub", false},
        {folder / "missing" / "new.jsonl", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canAppendTo(c.path.string()), c.allowed) << c.path;
    // Probing changes nothing: the existing file keeps its content, no new one is left.
    EXPECT_EQ(linesOf(folder / "there.jsonl"), std::vector<std::string>{"{}"});
    EXPECT_FALSE(fs::exists(folder / "new.jsonl"));
    fs::remove_all(folder);
}

} // namespace
} // namespace quarn
