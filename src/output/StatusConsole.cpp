#include "output/StatusConsole.h"

#include "core/ErrorCode.h"
#include "output/ConsoleOutput.h"
#include "productapi/Timing.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace quarn {

void StatusConsole::setHandle(HANDLE output) {
    handle_ = output;
    DWORD mode;
    console_ = GetConsoleMode(output, &mode) != 0;
}

void StatusConsole::saveStatusPosition() {
    QUARN_TIMED(console);
    std::fflush(stdout);
    column_ = -1;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (console_ && GetConsoleScreenBufferInfo(handle_, &info)) {
        saved_ = info.dwCursorPosition;
        width_ = info.dwSize.X;
        column_ = saved_.X;
        lastWrite_ = textsWritten();
    }
}

// Each console call and each write is a round trip to the console, which
// costs far more than the text: the common redraw is made one write.
void StatusConsole::drawFromSavedPosition(int blanks, const std::string& text) {
    QUARN_TIMED(console);
    const std::string spaces(static_cast<size_t>(blanks), ' ');
    if (!console_) {
        // No cursor to move: the blanks and the text as they would come out.
        writeText(spaces + text);
    } else if (onSavedRowAtStart(blanks)) {
        // A carriage return moves the cursor to the saved position.
        writeText("\r" + spaces + "\r" + text);
        column_ = 0;
    } else {
        moveToSavedPosition();
        writeText(spaces);
        moveToSavedPosition();
        column_ = saved_.X;
        writeText(text);
    }
    noteWritten(text);
}

bool StatusConsole::onSavedRowAtStart(int blanks) const {
    return column_ >= 0 && saved_.X == 0 && blanks < width_ && lastWrite_ == textsWritten();
}

void StatusConsole::noteWritten(const std::string& text) {
    lastWrite_ = textsWritten();
    if (column_ < 0)
        return;
    // A control character may move the cursor anywhere; a text that reaches
    // the row's end moves it to the next row.
    const bool plain = std::none_of(text.begin(), text.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    const size_t end = static_cast<size_t>(column_) + text.size();
    column_ = plain && end < static_cast<size_t>(width_) ? static_cast<int>(end) : -1;
}

void StatusConsole::moveToSavedPosition() {
    std::fflush(stdout);
    SetConsoleCursorPosition(handle_, saved_);
}

void StatusConsole::setColour(WORD attribute) {
    QUARN_TIMED(console);
    std::fflush(stdout);
    SetConsoleTextAttribute(handle_, attribute);
}

void StatusConsole::showStatus(const std::string& text) {
    drawFromSavedPosition(78, text);
    log_.writeLine(text);
    if (mirror_)
        mirror_(text, kNormalColour);
}

void StatusConsole::showStatusClipped(const std::string& text, int maxLength) {
    drawFromSavedPosition(79, text.substr(0, maxLength > 0 ? static_cast<size_t>(maxLength) : 0));
    log_.writeLine(text);
    if (mirror_)
        mirror_(text, kNormalColour);
}

void StatusConsole::showColoured(const std::string& prefix, const std::string& text, WORD colour) {
    if (console_) {
        drawFromSavedPosition(79, prefix);
        setColour(colour);
        writeText(text);
        noteWritten(text);
        setColour(kNormalColour);
    } else {
        // Without a console there is no colour to set.
        drawFromSavedPosition(79, prefix + text);
    }
    log_.writeLine(prefix + text);
    if (mirror_)
        mirror_(prefix + text, colour);
}

void StatusConsole::showSuccess(const std::string& prefix, const std::string& status) {
    showColoured(prefix, status, kSuccessColour);
}

void StatusConsole::showError(const std::string& prefix, const std::string& message) {
    showColoured(prefix, message, kErrorColour);
}

void StatusConsole::endLine() {
    writeText("\n");
}

void StatusConsole::showUnloggedError(const std::string& text) {
    setColour(kErrorColour);
    writeLine(errorLines(text));
    setColour(kNormalColour);
}

} // namespace quarn
