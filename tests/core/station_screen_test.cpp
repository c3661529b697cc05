// How a station's console shows its phones: every row keeps the phone's step
// and failure in the width it has, and a block that does not fit the window
// shows the busy and failed phones first and counts the rest.

#include "core/StationScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn {
namespace {

constexpr std::size_t kWidth = 79; // an 80-column console

bool endsWith(const std::string& text, const std::string& end) {
    // The size is compared first: for a text shorter than the end, the unsigned subtraction would
    // wrap and compare would throw.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Room is made in a fixed order: the connection goes first, then the package name is shortened
// with "..", then it goes altogether, and only then is the end of the step cut.
TEST(StationScreen, APhonesRowKeepsItsStepAndFailure) {
    struct Case {
        const char* what;
        std::size_t number;
        std::string connection;
        std::string text;
        std::size_t width;
        std::string name; // the row's front
        std::string shown;
    };
    const std::string serial = "USB SERIAL_NUM:004401ABCDEF012345";
    const std::string longName = "KV31_EUROPE_WESTERN_REFURBISH_2024_RELEASE_B";
    // The widths are met exactly. At 50, "Phone 3 : " takes 10 and leaves 40: " (4/9) : Flash
    // broke (0x80004005)" needs 33, so 7 remain for "KV31_..". At 42 only 32 are left, just enough
    // for the text without the name, and at 30 the 20 that remain cut off the code. The serial
    // number in the second case would make the row 81 wide, 2 more than kWidth.
    const Case cases[] = {
        {"fits as it is", 2, "USB DEVICE_INDEX:2", "KV31_EU (4/9) : Flashing phone (50%)", kWidth,
         "Phone 2 USB DEVICE_INDEX:2 : ", "KV31_EU (4/9) : Flashing phone (50%)"},
        {"a serial number's string gives way to the number", 12, serial,
         "KV31_EU (4/9) : Flashing phone (50%)", kWidth,
         "Phone 12 : ", "KV31_EU (4/9) : Flashing phone (50%)"},
        {"a long package name is shortened", 12, serial,
         longName + " (14/99) : Generating SPR (Reading product data)", kWidth,
         "Phone 12 : ", "KV31_EUROPE_WESTER.. (14/99) : Generating SPR (Reading product data)"},
        {"a failure stays whole", 3, serial, longName + " (4/9) : Flash broke (0x80004005)", 50,
         "Phone 3 : ", "KV31_.. (4/9) : Flash broke (0x80004005)"},
        {"no room for the name: it goes", 3, serial, longName + " (4/9) : Flash broke (0x80004005)",
         42, "Phone 3 : ", "(4/9) : Flash broke (0x80004005)"},
        {"no room for the step either: its end is cut", 3, serial,
         longName + " (4/9) : Flash broke (0x80004005)", 30, "Phone 3 : ", "(4/9) : Flash broke "},
        {"a text without a label is cut at its end", 7, serial,
         "left: No phone on the port (0x80004005)", 40,
         "Phone 7 : ", "left: No phone on the port (0x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StationRow row =
            phoneRow({c.number, c.connection, c.text, PhoneState::busy}, c.width, false);
        EXPECT_EQ(row.phone, c.number);
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.text, c.shown);
        EXPECT_LE(row.name.size() + row.text.size(), c.width);
    }
    // Compact: the number only, also where the whole row would fit.
    const StationRow compact =
        phoneRow({2, "USB DEVICE_INDEX:2", "P1 (1/9) : done.", PhoneState::idle}, kWidth, true);
    EXPECT_EQ(compact.name, "Phone 2 : ");
    EXPECT_EQ(compact.text, "P1 (1/9) : done.");
}

// Phones are numbered from 1, because a row with phone 0 is the counting row. Every text ends in
// "Flashing phone", which the block's test looks for at the end of a row.
std::vector<PhoneRowSource> phonesIn(const std::vector<PhoneState>& states) {
    std::vector<PhoneRowSource> phones;
    for (std::size_t i = 0; i < states.size(); ++i)
        phones.push_back(
            {i + 1, "USB DEVICE_INDEX:" + std::to_string(i + 1),
             "P" + std::to_string(i + 1) + " (" + std::to_string(i + 1) + "/99) : Flashing phone",
             states[i]});
    return phones;
}

TEST(StationScreen, TheBlockShowsWhatMattersWhenThePhonesDoNotFit) {
    using S = PhoneState;
    struct Case {
        const char* what;
        std::vector<PhoneState> states;
        std::size_t maxRows;
        std::vector<std::size_t> phones; // shown, in order; 0 for the counting row
        const char* lastRow;             // the counting row; empty when all fit
    };
    // When the phones do not fit, one row is kept for counting. In the second case 5 rows leave 4
    // for phones: 3, 7 and 9 are failed, busy and left, and idle phone 1 fills the last one.
    // Phones 2, 4, 5, 6, 8 and 10 are counted, which gives 1 starting, 4 idle and 1 ended. Phones
    // of equal rank keep the list's order.
    const Case cases[] = {
        {"all fit: each in the list's order", {S::idle, S::busy, S::failed}, 3, {1, 2, 3}, ""},
        {"busy, failed and left first",
         {S::idle, S::idle, S::failed, S::ended, S::idle, S::idle, S::busy, S::starting, S::left,
          S::idle},
         5,
         {3, 7, 9, 1, 0},
         "... 6 more phones: 1 starting, 4 idle, 1 ended"},
        {"more busy phones than rows",
         {S::busy, S::busy, S::busy, S::busy, S::busy, S::idle},
         4,
         {1, 2, 3, 0},
         "... 3 more phones: 2 busy, 1 idle"},
        {"one phone left out", {S::idle, S::busy, S::idle}, 2, {2, 0}, "... 2 more phones: 2 idle"},
        {"room for the counting row only",
         {S::busy, S::idle},
         1,
         {0},
         "... 2 more phones: 1 busy, 1 idle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<StationRow> rows = stationRows(phonesIn(c.states), kWidth, c.maxRows);
        // The loop indexes c.phones by row, so a different number of rows has to end the test
        // here.
        ASSERT_EQ(rows.size(), c.phones.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].phone, c.phones[i]) << i;
            // The counting row has no phone name to check; its text is compared after the loop.
            if (rows[i].phone == 0)
                continue;
            // Compact rows when not all fit, the connection named when they do.
            const bool allFit = c.states.size() <= c.maxRows;
            EXPECT_EQ(rows[i].name,
                      "Phone " + std::to_string(rows[i].phone) +
                          (allFit ? " USB DEVICE_INDEX:" + std::to_string(rows[i].phone)
                                  : std::string()) +
                          " : ");
            EXPECT_TRUE(endsWith(rows[i].text, "Flashing phone"));
        }
        // An empty lastRow means that all phones fit and there is no counting row. Otherwise it
        // has to be the last row of the block.
        if (*c.lastRow) {
            EXPECT_EQ(rows.back().text, c.lastRow);
        }
    }
}

} // namespace
} // namespace quarn
