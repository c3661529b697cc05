/*
 * Draws a prompt at the cursor and hands the wait to the key reader. The cursor position taken
 * before drawing is used again to wipe the prompt.
 */
#include "output/SpaceBarPrompt.h"

#include "core/OnEarlyEnd.h"
#include "output/ConsoleOutput.h"
#include "platform/ConsoleKeys.h"

#include <windows.h>

#include <cstdio>

namespace quarn {

bool waitForSpaceBar(const std::string& prompt, const std::function<void()>& whileWaiting) {
    // Earlier output must reach the console before the cursor is read, or the saved position would
    // be stale.
    settleOutput();
    std::fflush(stdout);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    bool haveConsole = GetConsoleScreenBufferInfo(output, &info);
    COORD start = info.dwCursorPosition;
    if (haveConsole)
        SetConsoleCursorPosition(output, start);
    writeText(prompt);
    auto blankPrompt = [&] {
        if (haveConsole)
            SetConsoleCursorPosition(output, start);
        writeText(std::string(79, ' '));
        if (haveConsole)
            SetConsoleCursorPosition(output, start);
    };
    int key;
    {
        // Covers an exception from the wait; dismissed after a normal return, so the prompt is
        // blanked once either way.
        OnEarlyEnd blankOnStop(blankPrompt);
        key = readKeysUntilSpace(whileWaiting);
        blankOnStop.dismiss();
    }
    blankPrompt();
    return key == ' ';
}

} // namespace quarn
