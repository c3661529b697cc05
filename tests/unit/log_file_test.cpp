#include "output/LogFile.h"

#include "core_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Lines as they reach the file: a time stamp, the text unchanged (its own
// line breaks included), CR LF; each line appended to what is there.
TEST(LogFile, AppendsStampedLinesAndKeepsTheLineBreaksOfTheText) {
    const test::TempDir folder;
    const fs::path file = folder.file("quarn_00.log");
    std::ofstream(file, std::ios::binary) << "earlier\r\n";

    LogFile log;
    log.setPath(file.string());
    log.writeLine("a\nb");
    log.writeLine("");
    const std::string content = test::readFile(file.string());

    const std::string stamp = R"(\d{4}-\d\d-\d\d / \d\d:\d\d:\d\d\.\d{3} : )";
    EXPECT_TRUE(
        std::regex_match(content, std::regex("earlier\r\n" + stamp + "a\nb\r\n" + stamp + "\r\n")))
        << content;
}

} // namespace
} // namespace quarn
