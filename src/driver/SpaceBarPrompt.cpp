#include "driver/SpaceBarPrompt.h"

#include "output/ConsoleOutput.h"

#include <windows.h>

#include <conio.h>

#include <cstdio>

namespace quarn {

bool waitForSpaceBar(const std::string& prompt) {
    std::fflush(stdout);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    bool haveConsole = GetConsoleScreenBufferInfo(output, &info);
    COORD start = info.dwCursorPosition;
    if (haveConsole)
        SetConsoleCursorPosition(output, start);
    writeText(prompt);
    int key;
    do
        key = _getch();
    while (key != ' ' && key != EOF);
    if (haveConsole)
        SetConsoleCursorPosition(output, start);
    writeText(std::string(79, ' '));
    if (haveConsole)
        SetConsoleCursorPosition(output, start);
    return key == ' ';
}

} // namespace quarn
