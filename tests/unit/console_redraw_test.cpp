// A status redraw leaves nothing of the text it replaces, at any console
// width: what a longer text showed beyond the blanking width, a clipped
// text cut at the width minus 2, a text that wrapped onto the next row,
// also when the wrap scrolled the screen. Read back from screen buffers of
// 80, 120 and 200 columns.

#include "output/LogFile.h"
#include "output/StatusConsole.h"

#include "console_buffer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace quarn {
namespace {

const SHORT kWidths[] = {80, 120, 200};
const std::string kLabel = "KALO_Sample (1/1) : ";

std::string padded(const std::string& text, SHORT width) {
    return text + std::string(static_cast<std::size_t>(width) - text.size(), ' ');
}

// A status text ten columns wider than the console.
std::string longText(SHORT width) {
    const std::string head = kLabel + "Looking for generated file containing KALO SIM lock data (";
    const std::string tail = ".rpl).";
    return head + std::string(width + 10 - head.size() - tail.size(), 'n') + tail;
}

TEST(ConsoleRedraw, AShorterTextClearsWhatALongerOneShowed) {
    struct Case {
        const char* what;
        bool lastRow;          // the status on the window's last row, else on its third
        bool clipped;          // the longer text cut to the width minus 2, else wrapped
        std::string shortText; // then this, whole
        bool success;          // shown as a success (79 blanks)
    };
    const Case cases[] = {
        {"clipped to the width minus 2", false, true, kLabel + "State restored.", false},
        {"clipped, then a success", false, true, kLabel + "done.", true},
        {"wrapped onto the next row", false, false, kLabel + "Flashing phone (25%)", false},
        {"wrapped on the last row, which scrolls the screen", true, false,
         kLabel + "Flashing phone (25%)", false},
    };
    for (const SHORT width : kWidths) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(width) + " columns");
            ConsoleBuffer console(width);
            REQUIRE_CONSOLE(console);
            ASSERT_EQ(console.width(), width);
            LogFile noLog;
            StatusConsole status(noLog);
            status.setHandle(console.handle());
            const SHORT last = static_cast<SHORT>(console.height() - 1);
            const SHORT saved = c.lastRow ? last : 2;
            console.clear(saved);
            status.saveStatusPosition();
            if (c.clipped)
                status.showStatusClipped(longText(width), width - 2);
            else
                status.showStatus(longText(width));
            if (c.success)
                status.showSuccess(kLabel, "done.");
            else
                status.showStatus(c.shortText);
            // A wrap on the last row scrolled the status up by a row.
            const SHORT row = c.lastRow ? static_cast<SHORT>(saved - 1) : saved;
            EXPECT_EQ(console.text(row, 0, width), padded(c.shortText, width));
            // Nothing on the next row, where a wrapped text went on.
            EXPECT_EQ(console.text(static_cast<SHORT>(row + 1), 0, width), std::string(width, ' '));
        }
    }
}

} // namespace
} // namespace quarn
