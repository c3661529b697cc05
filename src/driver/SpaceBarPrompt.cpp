#include "driver/SpaceBarPrompt.h"

#include "driver/OnEarlyEnd.h"
#include "output/ConsoleOutput.h"

#include <windows.h>

#include <conio.h>

#include <cstdio>

namespace quarn {

namespace {

// Reads keys until the space bar; EOF when there is no console input.
int readUntilSpace(const std::function<void()>& whileWaiting) {
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
        // No console: _getch gives EOF at once.
        int key;
        do
            key = _getch();
        while (key != ' ' && key != EOF);
        return key;
    }
    // Short naps between looks at the keyboard, so that a stop ends the
    // wait at once.
    constexpr DWORD kNapMs = 20;
    for (;;) {
        whileWaiting();
        if (!_kbhit()) {
            Sleep(kNapMs);
            continue;
        }
        const int key = _getch();
        if (key == ' ' || key == EOF)
            return key;
    }
}

} // namespace

bool waitForSpaceBar(const std::string& prompt, const std::function<void()>& whileWaiting) {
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
        OnEarlyEnd blankOnStop(blankPrompt);
        key = readUntilSpace(whileWaiting);
        blankOnStop.dismiss();
    }
    blankPrompt();
    return key == ' ';
}

} // namespace quarn
