#pragma once

#include "output/LogFile.h"

#include <windows.h>

#include <functional>
#include <string>

namespace quarn {

// The status line of the current variant, redrawn in place from a saved
// cursor position, with coloured success and error texts. Every text shown is
// also logged whole. When standard output is no console, the console calls
// would fail: they are left out, and the texts reach standard output and the
// log as ever.
class StatusConsole {
  public:
    explicit StatusConsole(const LogFile& log) : log_(log) {}

    // Also finds out whether `output` is a console.
    void setHandle(HANDLE output);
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
    // A problem of the log itself: the text in red as an error (errorLines),
    // then a line end; not logged.
    void showUnloggedError(const std::string& text);

    // Called with every status text shown and its colour, from whichever
    // thread shows it: a station's phone tells its station.
    using Mirror = std::function<void(const std::string& text, WORD colour)>;
    void setMirror(Mirror mirror) { mirror_ = std::move(mirror); }

  private:
    // Blanks `blanks` columns from the saved position and writes `text` there.
    void drawFromSavedPosition(int blanks, const std::string& text);
    void showColoured(const std::string& prefix, const std::string& text, WORD colour);
    void moveToSavedPosition();
    void setColour(WORD attribute);
    // Whether the cursor is on the saved row, which starts at column 0, with
    // nothing written since by anyone else, and `blanks` blanks fit on it.
    bool onSavedRowAtStart(int blanks) const;
    // Follows the cursor over a text just written.
    void noteWritten(const std::string& text);

    const LogFile& log_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool console_ = false;
    COORD saved_{0, 0};
    short width_ = 80;
    // The cursor's column while it is known to be on the saved row, else -1.
    int column_ = -1;
    // textsWritten() after this object's last write.
    unsigned long lastWrite_ = 0;
    Mirror mirror_;
};

inline constexpr WORD kNormalColour = 0x07;
inline constexpr WORD kSuccessColour = 0x0A;
inline constexpr WORD kErrorColour = 0x0C;

} // namespace quarn
