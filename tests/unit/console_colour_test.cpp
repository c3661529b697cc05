// Colours and blanking widths of the status line and of the entry point's
// error report, read back from a console screen buffer of the test's own.
// That needs a console: the console tests run these in a pseudo-terminal;
// elsewhere (standard output a pipe) they are skipped.

#include "app/ErrorReport.h"
#include "core/ErrorCode.h"
#include "output/LogFile.h"
#include "output/StatusConsole.h"
#include "productapi/ComError.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quarn {
namespace {

constexpr WORD kGrey = 0x07;
constexpr WORD kLightGreen = 0x0A;
constexpr WORD kLightRed = 0x0C;
constexpr WORD kYellow = 0x0E; // a colour that none of the writers sets
// Columns 0 to 79 are looked at.
constexpr SHORT kMinimumWidth = 80;

// A screen buffer that standard output writes into while it lives.
class ConsoleBuffer {
  public:
    ConsoleBuffer() {
        buffer_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (buffer_ == INVALID_HANDLE_VALUE)
            return;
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
    SHORT width() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(buffer_, &info);
        return info.dwSize.X;
    }
    HANDLE handle() const { return buffer_; }

    // Row `row` filled with "X" in yellow, the cursor at its start, yellow set.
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

#define REQUIRE_CONSOLE(console)                                                                   \
    if (!(console).available())                                                                    \
        GTEST_SKIP() << "no console (standard output is not a terminal)";                          \
    ASSERT_GE((console).width(), kMinimumWidth)

std::vector<WORD> repeated(WORD attribute, std::size_t count) {
    return std::vector<WORD>(count, attribute);
}

TEST(ConsoleColour, EntryPointReportsErrorsInRedThenGrey) {
    ConsoleBuffer console;
    REQUIRE_CONSOLE(console);
    const std::string message = "ERROR: No path containing VPL files was given in arguments.";
    console.prepareRow(2);
    console.prepareRow(1);
    EXPECT_EQ(reportError(console.handle(), ErrorCode(kNoPackagePath)), 3);
    // The message starts with a line break: it stands at the start of row 2.
    EXPECT_EQ(console.text(2, 0, static_cast<DWORD>(message.size())), message);
    EXPECT_EQ(console.attributes(2, 0, static_cast<DWORD>(message.size())),
              repeated(kLightRed, message.size()));
    EXPECT_EQ(console.currentAttribute(), kGrey);

    console.prepareRow(6);
    console.prepareRow(5);
    const std::string fatal = "ERROR: Fatal startup error.";
    EXPECT_EQ(static_cast<unsigned>(reportError(console.handle(), ComError(E_FAIL))), 0x80004005u);
    EXPECT_EQ(console.text(6, 0, static_cast<DWORD>(fatal.size())), fatal);
    EXPECT_EQ(console.attributes(6, 0, static_cast<DWORD>(fatal.size())),
              repeated(kLightRed, fatal.size()));
    EXPECT_EQ(console.currentAttribute(), kGrey);
}

// The prefix in the colour that was set, the text in green or red, then grey;
// 79 columns blanked from the saved position before.
TEST(ConsoleColour, SuccessAndErrorTexts) {
    ConsoleBuffer console;
    REQUIRE_CONSOLE(console);
    LogFile noLog;
    StatusConsole status(noLog);
    status.setHandle(console.handle());
    struct Case {
        const char* what;
        void (StatusConsole::*show)(const std::string&, const std::string&);
        WORD colour;
    };
    const Case cases[] = {
        {"success", &StatusConsole::showSuccess, kLightGreen},
        {"error", &StatusConsole::showError, kLightRed},
    };
    SHORT row = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console.prepareRow(row);
        status.saveStatusPosition();
        (status.*c.show)("A (1/1) : ", "text.");
        EXPECT_EQ(console.text(row, 0, 80), "A (1/1) : text." + std::string(64, ' ') + "X");
        EXPECT_EQ(console.attributes(row, 0, 10), repeated(kYellow, 10));
        EXPECT_EQ(console.attributes(row, 10, 5), repeated(c.colour, 5));
        EXPECT_EQ(console.currentAttribute(), kGrey);
        row += 2;
    }
}

// Plain status texts blank 78 columns, clipped ones 79.
TEST(ConsoleColour, StatusTextsBlankTheirWidth) {
    ConsoleBuffer console;
    REQUIRE_CONSOLE(console);
    LogFile noLog;
    StatusConsole status(noLog);
    status.setHandle(console.handle());

    console.prepareRow(4);
    status.saveStatusPosition();
    status.showStatus("A (1/1) : Flashing phone");
    EXPECT_EQ(console.text(4, 0, 80), "A (1/1) : Flashing phone" + std::string(54, ' ') + "XX");

    console.prepareRow(6);
    status.saveStatusPosition();
    status.showStatusClipped("A (1/1) : Writing settings (Profiles)", 16);
    EXPECT_EQ(console.text(6, 0, 80), "A (1/1) : Writin" + std::string(63, ' ') + "X");
}

} // namespace
} // namespace quarn
