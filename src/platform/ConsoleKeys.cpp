#include "platform/ConsoleKeys.h"

#include <windows.h>

#include <conio.h>

#include <cstdio>

namespace quarn {

namespace {

// Sets the console input mode for its lifetime, then gives the old one back.
class ConsoleInputMode {
  public:
    ConsoleInputMode(HANDLE input, DWORD oldMode, DWORD mode) : input_(input), oldMode_(oldMode) {
        SetConsoleMode(input_, mode);
    }
    ~ConsoleInputMode() { SetConsoleMode(input_, oldMode_); }
    ConsoleInputMode(const ConsoleInputMode&) = delete;
    ConsoleInputMode& operator=(const ConsoleInputMode&) = delete;

  private:
    HANDLE input_;
    DWORD oldMode_;
};

} // namespace

int readKeysUntilSpace(const std::function<void()>& whileWaiting) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode)) {
        // No console: _getch gives EOF at once.
        int key;
        do
            key = _getch();
        while (key != ' ' && key != EOF);
        return key;
    }
    // Key events one at a time, without echo, while Ctrl+C stays a stop. The
    // input is waited for on its handle, in short slices so that a stop ends
    // the wait at once: a console that is a terminal (Wine's) reads the
    // terminal only for a read or a wait, never for a mere look (_kbhit).
    const ConsoleInputMode keysOneByOne(input, mode, ENABLE_PROCESSED_INPUT);
    constexpr DWORD kNapMs = 20;
    for (;;) {
        whileWaiting();
        if (WaitForSingleObject(input, kNapMs) != WAIT_OBJECT_0)
            continue;
        INPUT_RECORD record{};
        DWORD read = 0;
        if (!ReadConsoleInputW(input, &record, 1, &read))
            return EOF;
        if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            record.Event.KeyEvent.uChar.UnicodeChar == L' ')
            return ' ';
    }
}

} // namespace quarn
