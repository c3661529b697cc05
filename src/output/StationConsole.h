#pragma once

// The console of a station: one status line per phone. In a console the
// phones' lines form a block redrawn in place, as a single run's status line
// is; a block that does not fit the window shows the busy and failed phones
// first, with a row that counts the rest (core/StationScreen). Through a
// pipe or into a file every line is whole, and a phone's line is written
// only when its package or step changes, or a package ends.

#include "core/StationScreen.h"
#include "output/LogFile.h"

#include <windows.h>

#include <string>
#include <vector>

namespace quarn {

class StationConsole {
  public:
    // `connections`: each phone's connection as its line names it ("USB
    // DEVICE_INDEX:2"), after "Phone N ".
    StationConsole(const LogFile& log, std::vector<std::string> connections);

    // Draws the phones' lines below what is on the console.
    void begin();
    // The phone's status text, in its colour (kNormalColour, kSuccessColour,
    // kErrorColour). Package results (any colour but the normal one) are
    // logged too.
    void show(std::size_t phone, const std::string& text, WORD colour);
    // What the phone is doing, which decides the phones shown first when
    // the block does not fit.
    void setState(std::size_t phone, PhoneState state);
    // A line of its own above the phones' lines, shown and logged; in a
    // console it takes the block's first row and the block is drawn again
    // under it, so that no copy of the old block stays.
    void notice(const std::string& text, WORD colour);
    // Moves below the phones' lines, for the summary.
    void end();

  private:
    std::string name(std::size_t phone) const;
    std::vector<StationRow> rows() const;
    // Draws the rows that changed since they were last drawn.
    void redraw();
    void drawBlock();
    void drawRow(std::size_t at, const StationRow& row, WORD colour);
    WORD colourOf(const StationRow& row) const;

    struct Line {
        std::string text;
        WORD colour;
        PhoneState state;
        std::string lastStep; // through a pipe: the step of the last line written
    };
    const LogFile& log_;
    std::vector<std::string> connections_;
    std::vector<Line> lines_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool console_ = false;
    short top_ = 0; // the row of the block's first line
    short width_ = 80;
    short height_ = 25; // the window's rows
    std::vector<StationRow> drawn_;
    std::vector<WORD> drawnColours_;
    bool ended_ = false;
};

} // namespace quarn
