/*
 * Checks how package sub-types, flash file entries and data item results are read and worded. The
 * first two tests call plain functions with fixed input, while the others put fake COM objects
 * behind the interfaces that the readers take. The fake item list also records the indexes asked
 * of it, so those tests can check which items were read as well as the outcome. Each test builds
 * its own objects, so they can run in any order.
 */
#include "core/DataItemLines.h"
#include "core/FileSubType.h"
#include "output/LogFile.h"
#include "output/StatusConsole.h"
#include "productapi/ComError.h"
#include "steps/DataItemStatus.h"
#include "steps/PackageReader.h"
#include "steps/VariantScreen.h"
#include "steps_fake_com.h"

#include <gtest/gtest.h>

#include <optional>

namespace quarn {
namespace {

using test::FakeItems;
using test::FakeNode;
using test::ItemData;

TEST(FileSubType, MatchesWholeTextExactly) {
    struct Case {
        const char* text;
        std::int32_t code;
    };
    // Code 0 stands for every text that isn't one of the four exact names, so a change of case, a
    // trailing space, a prefix or a longer word all give 0 rather than an error.
    const Case cases[] = {
        {"Mcu", 1},     {"Ppm", 2},
        {"Content", 3}, {"MemoryCardContent", 4},
        {"mcu", 0},     {"MCU", 0},
        {"Mcu ", 0},    {"McuImage", 0},
        {"Memory", 0},  {"MemoryCardContentX", 0},
        {"", 0},        {"SimLock", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classifyFileSubType(c.text), c.code) << '"' << c.text << '"';
}

TEST(DataItemLines, FormatsCodeAsUnsignedUpperCaseHex) {
    // The cast is needed because 0x80004005 doesn't fit a positive 32-bit signed value; the line
    // must still show it as unsigned hex, without a minus sign.
    EXPECT_EQ(dataItemFailureLine("Profiles", "1.0", "Write error",
                                  static_cast<std::int32_t>(0x80004005)),
              "Profiles 1.0 failed : Write error (0x80004005)");
    // Empty version and message keep their surrounding spaces, hence the double blanks, and the
    // hex digits are not padded to eight.
    EXPECT_EQ(dataItemFailureLine("a", "", "", 0xabc), "a  failed :  (0xABC)");
    EXPECT_EQ(dataItemFailureLine("a", "2", "m", 0), "a 2 failed : m (0x0)");
    EXPECT_EQ(dataItemCheckCompletedLine(2, 1),
              "Data item status check completed (2 succeeded, 1 failed).");
}

// The flash file entry takes each field on its own; a failing query leaves
// only its field at the default, and a missing name leaves the file out.
TEST(FlashFileEntry, EachFailingFieldKeepsItsDefault) {
    struct Case {
        const char* what;
        std::map<std::wstring, std::wstring> texts;
        std::map<std::wstring, VARIANT_BOOL> flags;
        FlashFileEntry expected;
    };
    const Case cases[] = {
        {"all fields",
         {{L"Name", L"A.bin"}, {L"Parameters", L"-x"}, {L"FileSubType", L"Ppm"}},
         {{L"Extract", VARIANT_TRUE}},
         {L"A.bin", "-x", VARIANT_TRUE, 2, true}},
        {"no name",
         {{L"Parameters", L"-x"}, {L"FileSubType", L"Mcu"}},
         {{L"Extract", VARIANT_TRUE}},
         {L"", "-x", VARIANT_TRUE, 1, false}},
        {"only a name", {{L"Name", L"B.bin"}}, {}, {L"B.bin", "", VARIANT_FALSE, 0, true}},
        {"nothing", {}, {}, {L"", "", VARIANT_FALSE, 0, false}},
        {"unknown sub-type",
         {{L"Name", L"C"}, {L"FileSubType", L"content"}},
         {},
         {L"C", "", VARIANT_FALSE, 0, true}},
    };
    for (const auto& c : cases) {
        // A text or flag left out of the maps stands for a query that fails, so each case chooses
        // its failing fields by omission.
        auto node = ComPtr<IXmlNode>::attach(new FakeNode(c.texts, c.flags));
        FlashFileEntry entry = readFlashFileEntry(node);
        EXPECT_EQ(entry.name, c.expected.name) << c.what;
        EXPECT_EQ(entry.parameters, c.expected.parameters) << c.what;
        EXPECT_EQ(entry.extract, c.expected.extract) << c.what;
        EXPECT_EQ(entry.fileType, c.expected.fileType) << c.what;
        EXPECT_EQ(entry.included, c.expected.included) << c.what;
    }
}

TEST(DataItemStatus, OnlyResultTwoSucceeds) {
    struct Case {
        const char* what;
        std::vector<LONG> results;
        bool failed;
    };
    const Case cases[] = {
        {"empty list", {}, false},
        {"all succeeded", {2, 2, 2}, false},
        {"second failed", {2, 3, 2}, true},
        {"result 1", {1}, true},
        {"result 0", {0}, true},
        {"negative result", {-2}, true},
    };
    LogFile log;
    StatusConsole console(log);
    VariantScreen screen(log, console);
    for (const auto& c : cases) {
        std::vector<ItemData> items;
        // The last field is the outcome of querying the item; S_OK here means that only the result
        // value decides the case.
        for (LONG result : c.results)
            items.push_back({L"Item", L"1.0", result, 0, L"", S_OK});
        // The raw pointer is kept to read the recorded indexes later; it is valid only while list
        // holds the object.
        auto* fake = new FakeItems(items);
        auto list = ComPtr<IDataItems>::attach(fake);
        EXPECT_EQ(checkDataItemStatus(list, screen), c.failed) << c.what;
        // Every item is read, from index 1 to the count, failed or not.
        std::vector<LONG> expectedIndexes;
        for (size_t i = 1; i <= c.results.size(); ++i)
            expectedIndexes.push_back(static_cast<LONG>(i));
        EXPECT_EQ(fake->requested, expectedIndexes) << c.what;
    }
}

TEST(DataItemStatus, QueryFailureEndsTheCheckWithThatFailure) {
    LogFile log;
    StatusConsole console(log);
    VariantScreen screen(log, console);
    auto* fake = new FakeItems({{L"A", L"1", 2, 0, L"", S_OK},
                                {L"B", L"1", 2, 0, L"", E_ACCESSDENIED},
                                {L"C", L"1", 2, 0, L"", S_OK}});
    auto list = ComPtr<IDataItems>::attach(fake);
    // Stays empty if nothing is thrown, so the comparison below also fails when the check returns
    // normally.
    std::optional<HRESULT> raised;
    try {
        checkDataItemStatus(list, screen);
    } catch (const ComError& e) {
        raised = e.code();
    }
    EXPECT_EQ(raised, E_ACCESSDENIED);
    // Item 2 fails on being queried, so item 3 is never requested, unlike a bad result value,
    // which lets the loop go on.
    EXPECT_EQ(fake->requested, (std::vector<LONG>{1, 2}));
}

} // namespace
} // namespace quarn
