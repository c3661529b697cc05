#include "output/StationConsole.h"

#include "core/StationMessage.h"
#include "output/ConsoleOutput.h"
#include "output/StatusConsole.h"

#include <algorithm>
#include <cstdio>

namespace quarn {

namespace {

// Rows kept free below the block (the cursor's) and above it (the last
// notice stays in sight).
constexpr short kRowsBesideBlock = 2;

} // namespace

StationConsole::StationConsole(const LogFile& log, std::vector<std::string> connections)
    : log_(log), connections_(std::move(connections)),
      lines_(connections_.size(), Line{"", kNormalColour, PhoneState::starting, ""}) {
    handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    console_ = GetConsoleMode(handle_, &mode) != 0;
}

std::string StationConsole::name(std::size_t phone) const {
    return "Phone " + std::to_string(phone + 1) + " " + connections_[phone];
}

void StationConsole::begin() {
    for (Line& line : lines_)
        line.text = "waiting for the phone process";
    drawBlock();
}

std::vector<StationRow> StationConsole::rows() const {
    std::vector<PhoneRowSource> phones;
    for (std::size_t phone = 0; phone < lines_.size(); ++phone)
        phones.push_back({phone + 1, connections_[phone], lines_[phone].text, lines_[phone].state});
    // One column short of the width: a row never wraps onto the next.
    const std::size_t width = width_ > 1 ? static_cast<std::size_t>(width_ - 1) : 0;
    const std::size_t maxRows =
        height_ > kRowsBesideBlock ? static_cast<std::size_t>(height_ - kRowsBesideBlock) : 1;
    return stationRows(phones, width, maxRows);
}

WORD StationConsole::colourOf(const StationRow& row) const {
    return row.phone == 0 ? kNormalColour : lines_[row.phone - 1].colour;
}

void StationConsole::drawBlock() {
    if (!console_) {
        for (std::size_t phone = 0; phone < lines_.size(); ++phone)
            writeLine(name(phone) + " : " + lines_[phone].text);
        return;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(handle_, &info)) {
        console_ = false;
        drawBlock();
        return;
    }
    width_ = info.dwSize.X;
    height_ = static_cast<short>(info.srWindow.Bottom - info.srWindow.Top + 1);
    drawn_ = rows();
    // The lines first, then their rows: the screen may have scrolled under them.
    for (std::size_t i = 0; i < drawn_.size(); ++i)
        writeLine("");
    std::fflush(stdout);
    if (!GetConsoleScreenBufferInfo(handle_, &info)) {
        console_ = false;
        return;
    }
    top_ = static_cast<short>(info.dwCursorPosition.Y - static_cast<short>(drawn_.size()));
    drawnColours_.clear();
    for (std::size_t i = 0; i < drawn_.size(); ++i) {
        drawnColours_.push_back(colourOf(drawn_[i]));
        drawRow(i, drawn_[i], drawnColours_.back());
    }
}

void StationConsole::drawRow(std::size_t at, const StationRow& row, WORD colour) {
    const std::size_t room = width_ > 1 ? static_cast<std::size_t>(width_ - 1) : 0;
    const std::size_t used = std::min(room, row.name.size() + row.text.size());
    SetConsoleCursorPosition(handle_, COORD{0, static_cast<short>(top_ + static_cast<short>(at))});
    writeText(row.name);
    if (colour != kNormalColour)
        SetConsoleTextAttribute(handle_, colour);
    writeText(row.text);
    if (colour != kNormalColour)
        SetConsoleTextAttribute(handle_, kNormalColour);
    writeText(std::string(room - used, ' '));
    // The cursor waits below the phones' lines, at the start of its row, also
    // on a terminal under Wine's console (which moves it there with the next
    // text only): the "^C" that the terminal echoes at a press goes there,
    // not at a row's end, where it would wrap and shift every row below it.
    SetConsoleCursorPosition(
        handle_, COORD{0, static_cast<short>(top_ + static_cast<short>(drawn_.size()))});
    writeText("\r");
}

void StationConsole::redraw() {
    if (!console_ || ended_)
        return;
    const std::vector<StationRow> now = rows();
    if (now.size() != drawn_.size()) {
        drawBlock();
        return;
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
        const WORD colour = colourOf(now[i]);
        if (now[i].name == drawn_[i].name && now[i].text == drawn_[i].text &&
            colour == drawnColours_[i])
            continue;
        drawn_[i] = now[i];
        drawnColours_[i] = colour;
        drawRow(i, now[i], colour);
    }
}

void StationConsole::show(std::size_t phone, const std::string& text, WORD colour) {
    Line& line = lines_.at(phone);
    line.text = text;
    line.colour = colour;
    if (colour != kNormalColour)
        log_.writeLine(name(phone) + " : " + text);
    if (ended_)
        return;
    if (console_) {
        redraw();
        return;
    }
    const std::string step = statusStep(text);
    if (colour == kNormalColour && step == line.lastStep)
        return;
    line.lastStep = step;
    writeLine(name(phone) + " : " + text);
}

void StationConsole::setState(std::size_t phone, PhoneState state) {
    lines_.at(phone).state = state;
    redraw();
}

void StationConsole::notice(const std::string& text, WORD colour) {
    log_.writeLine(text);
    const bool overBlock = console_ && !ended_ && !drawn_.empty();
    if (overBlock) {
        // Where the block was, blanked (a long notice takes more than one
        // row): the notice goes on its first row, the block below it.
        const std::string blanks(width_ > 1 ? static_cast<std::size_t>(width_ - 1) : 0, ' ');
        for (std::size_t i = 0; i < drawn_.size(); ++i) {
            SetConsoleCursorPosition(handle_,
                                     COORD{0, static_cast<short>(top_ + static_cast<short>(i))});
            writeText(blanks);
        }
        SetConsoleCursorPosition(handle_, COORD{0, top_});
    }
    if (console_ && colour != kNormalColour)
        SetConsoleTextAttribute(handle_, colour);
    writeLine(text);
    if (console_ && colour != kNormalColour)
        SetConsoleTextAttribute(handle_, kNormalColour);
    if (console_ && !ended_)
        drawBlock();
}

void StationConsole::end() {
    ended_ = true;
}

} // namespace quarn
