#pragma once

// A console screen buffer of a test's own, which standard output writes into
// while it lives, read back cell by cell. That needs a console: the console
// tests run these tests in a pseudo-terminal; elsewhere (standard output a
// pipe) they are skipped.

#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quarn {

inline constexpr WORD kYellow = 0x0E; // a colour that none of the writers sets

// A screen buffer that standard output writes into while it lives.
class ConsoleBuffer {
  public:
    // `columns` wide when given (no narrower than the window), else as wide
    // as the console; as tall as the window.
    explicit ConsoleBuffer(SHORT columns = 0) {
        buffer_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (buffer_ == INVALID_HANDLE_VALUE)
            return;
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (columns > 0 && (!GetConsoleScreenBufferInfo(buffer_, &info) ||
                            !SetConsoleScreenBufferSize(buffer_, COORD{columns, info.dwSize.Y}))) {
            CloseHandle(buffer_);
            buffer_ = INVALID_HANDLE_VALUE;
            return;
        }
        HANDLE writer = nullptr;
        DuplicateHandle(GetCurrentProcess(), buffer_, GetCurrentProcess(), &writer, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        std::fflush(stdout);
        saved_ = _dup(_fileno(stdout));
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(writer), _O_WRONLY);
        _dup2(fd, _fileno(stdout));
        _close(fd);
    }
    ~ConsoleBuffer() {
        if (saved_ >= 0) {
            std::fflush(stdout);
            _dup2(saved_, _fileno(stdout));
            _close(saved_);
        }
        if (available())
            CloseHandle(buffer_);
    }
    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

    bool available() const {
        CONSOLE_SCREEN_BUFFER_INFO info;
        return buffer_ != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(buffer_, &info);
    }
    SHORT width() const { return size().X; }
    SHORT height() const { return size().Y; }
    COORD size() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(buffer_, &info);
        return info.dwSize;
    }
    HANDLE handle() const { return buffer_; }

    // Row `row` filled with "X" in yellow, the cursor at its start, yellow set.
    // Every row empty, as rows that nothing was written to; the cursor at
    // the start of `row`.
    void clear(SHORT row) {
        const DWORD cells = static_cast<DWORD>(width()) * static_cast<DWORD>(height());
        DWORD n;
        FillConsoleOutputCharacterA(buffer_, ' ', cells, COORD{0, 0}, &n);
        FillConsoleOutputAttribute(buffer_, kYellow, cells, COORD{0, 0}, &n);
        SetConsoleCursorPosition(buffer_, COORD{0, row});
        SetConsoleTextAttribute(buffer_, kYellow);
    }
    void prepareRow(SHORT row) {
        DWORD n;
        FillConsoleOutputCharacterA(buffer_, 'X', width(), COORD{0, row}, &n);
        FillConsoleOutputAttribute(buffer_, kYellow, width(), COORD{0, row}, &n);
        SetConsoleCursorPosition(buffer_, COORD{0, row});
        SetConsoleTextAttribute(buffer_, kYellow);
    }
    std::string text(SHORT row, SHORT column, DWORD length) const {
        std::string chars(length, '\0');
        DWORD n = 0;
        ReadConsoleOutputCharacterA(buffer_, chars.data(), length, COORD{column, row}, &n);
        chars.resize(n);
        return chars;
    }
    std::vector<WORD> attributes(SHORT row, SHORT column, DWORD length) const {
        std::vector<WORD> result(length);
        DWORD n = 0;
        ReadConsoleOutputAttribute(buffer_, result.data(), length, COORD{column, row}, &n);
        result.resize(n);
        return result;
    }
    WORD currentAttribute() const {
        std::fflush(stdout);
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(buffer_, &info);
        return info.wAttributes;
    }

  private:
    HANDLE buffer_ = INVALID_HANDLE_VALUE;
    int saved_ = -1;
};

// Columns 0 to 79 are looked at.
inline constexpr SHORT kMinimumWidth = 80;

#define REQUIRE_CONSOLE(console)                                                                   \
    if (!(console).available())                                                                    \
        GTEST_SKIP() << "no console (standard output is not a terminal)";                          \
    ASSERT_GE((console).width(), kMinimumWidth)

} // namespace quarn
