#pragma once

#include "output/LogFile.h"

#include <windows.h>

#include <string>

namespace quarn {

// The status line of the current variant, redrawn in place from a saved
// cursor position, with coloured success and error texts. Every text shown is
// also logged whole. When standard output is no console the console calls
// fail quietly and the texts still reach standard output and the log.
class StatusConsole {
  public:
    explicit StatusConsole(const LogFile& log) : log_(log) {}

    void setHandle(HANDLE output) { handle_ = output; }
    HANDLE handle() const { return handle_; }

    // Reads the screen buffer information and keeps the cursor position.
    void saveStatusPosition();
    // The screen buffer width in columns as read by the last saveStatusPosition.
    short width() const { return width_; }

    void showStatus(const std::string& text);
    void showStatusClipped(const std::string& text, int maxLength);
    void showSuccess(const std::string& prefix, const std::string& status);
    void showError(const std::string& prefix, const std::string& message);
    // Writes a line end and flushes.
    void endLine();
    // A problem of the log itself: the text in red, then a line end; not logged.
    void showUnloggedError(const std::string& text);

  private:
    void blankFromSavedPosition(int blanks);
    void setColour(WORD attribute);

    const LogFile& log_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    COORD saved_{0, 0};
    short width_ = 80;
};

inline constexpr WORD kNormalColour = 0x07;
inline constexpr WORD kSuccessColour = 0x0A;
inline constexpr WORD kErrorColour = 0x0C;

} // namespace quarn
