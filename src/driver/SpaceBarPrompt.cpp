#include "driver/SpaceBarPrompt.h"

#include "output/ConsoleOutput.h"

#include <windows.h>

#include <conio.h>

#include <cstdio>

namespace quarn {

void waitForSpaceBar(const std::string& prompt) {
    std::fflush(stdout);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    bool haveConsole = GetConsoleScreenBufferInfo(output, &info);
    COORD start = info.dwCursorPosition;
    if (haveConsole)
        SetConsoleCursorPosition(output, start);
    writeText(prompt);
    for (;;) {
        int key = _getch();
        if (key == ' ' || key == EOF)
            break;
    }
    if (haveConsole)
        SetConsoleCursorPosition(output, start);
    writeText(std::string(79, ' '));
    if (haveConsole)
        SetConsoleCursorPosition(output, start);
}

} // namespace quarn
