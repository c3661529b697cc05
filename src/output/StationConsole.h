#pragma once

// The console of a station: one status line per phone. In a console each
// phone's line is redrawn in place, as a single run's status line is;
// through a pipe or into a file every line is whole, and a phone's line is
// written only when its package or step changes, or a package ends.

#include "output/LogFile.h"

#include <windows.h>

#include <string>
#include <vector>

namespace quarn {

class StationConsole {
  public:
    // `names`: how each phone is named in front of its line ("Phone 2 USB
    // DEVICE_INDEX:2").
    StationConsole(const LogFile& log, std::vector<std::string> names);

    // Draws the phones' lines below what is on the console.
    void begin();
    // The phone's status text, in its colour (kNormalColour, kSuccessColour,
    // kErrorColour). Package results (any colour but the normal one) are
    // logged too.
    void show(std::size_t phone, const std::string& text, WORD colour);
    // A line of its own below the phones' lines, shown and logged; in a
    // console the phones' lines are drawn again under it.
    void notice(const std::string& text, WORD colour);
    // Moves below the phones' lines, for the summary.
    void end();

  private:
    void drawLine(std::size_t phone);
    void drawBlock();

    struct Line {
        std::string text;
        WORD colour;
        std::string lastStep; // through a pipe: the step of the last line written
    };
    const LogFile& log_;
    std::vector<std::string> names_;
    std::vector<Line> lines_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool console_ = false;
    short top_ = 0; // the row of the first phone's line
    short width_ = 80;
    bool ended_ = false;
};

} // namespace quarn
