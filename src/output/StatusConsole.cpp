#include "output/StatusConsole.h"

#include "output/ConsoleOutput.h"
#include "productapi/Timing.h"

#include <cstdio>
#include <string>

namespace quarn {

void StatusConsole::saveStatusPosition() {
    QUARN_TIMED(console);
    std::fflush(stdout);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(handle_, &info)) {
        saved_ = info.dwCursorPosition;
        width_ = info.dwSize.X;
    }
}

void StatusConsole::blankFromSavedPosition(int blanks) {
    QUARN_TIMED(console);
    std::fflush(stdout);
    SetConsoleCursorPosition(handle_, saved_);
    writeText(std::string(static_cast<size_t>(blanks), ' '));
    SetConsoleCursorPosition(handle_, saved_);
}

void StatusConsole::setColour(WORD attribute) {
    QUARN_TIMED(console);
    std::fflush(stdout);
    SetConsoleTextAttribute(handle_, attribute);
}

void StatusConsole::showStatus(const std::string& text) {
    blankFromSavedPosition(78);
    writeText(text);
    log_.writeLine(text);
}

void StatusConsole::showStatusClipped(const std::string& text, int maxLength) {
    blankFromSavedPosition(79);
    writeText(text.substr(0, maxLength > 0 ? static_cast<size_t>(maxLength) : 0));
    log_.writeLine(text);
}

void StatusConsole::showSuccess(const std::string& prefix, const std::string& status) {
    blankFromSavedPosition(79);
    writeText(prefix);
    setColour(kSuccessColour);
    writeText(status);
    setColour(kNormalColour);
    log_.writeLine(prefix + status);
}

void StatusConsole::showError(const std::string& prefix, const std::string& message) {
    blankFromSavedPosition(79);
    writeText(prefix);
    setColour(kErrorColour);
    writeText(message);
    setColour(kNormalColour);
    log_.writeLine(prefix + message);
}

void StatusConsole::endLine() {
    writeText("\n");
}

} // namespace quarn
