#include "output/StationConsole.h"

#include "core/StationMessage.h"
#include "output/ConsoleOutput.h"
#include "output/StatusConsole.h"

#include <algorithm>
#include <cstdio>

namespace quarn {

StationConsole::StationConsole(const LogFile& log, std::vector<std::string> names)
    : log_(log), names_(std::move(names)), lines_(names_.size(), Line{"", kNormalColour, ""}) {
    handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    console_ = GetConsoleMode(handle_, &mode) != 0;
}

void StationConsole::begin() {
    for (Line& line : lines_)
        line.text = "waiting for the phone process";
    drawBlock();
}

void StationConsole::drawBlock() {
    if (!console_) {
        for (std::size_t phone = 0; phone < lines_.size(); ++phone)
            writeLine(names_[phone] + " : " + lines_[phone].text);
        return;
    }
    // The lines first, then their rows: the screen may have scrolled under them.
    for (std::size_t phone = 0; phone < lines_.size(); ++phone)
        writeLine("");
    std::fflush(stdout);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(handle_, &info)) {
        console_ = false;
        return;
    }
    width_ = info.dwSize.X;
    top_ = static_cast<short>(info.dwCursorPosition.Y - static_cast<short>(lines_.size()));
    for (std::size_t phone = 0; phone < lines_.size(); ++phone)
        drawLine(phone);
}

void StationConsole::drawLine(std::size_t phone) {
    const Line& line = lines_[phone];
    const std::string prefix = names_[phone] + " : ";
    // One row each, never wrapped onto the next phone's line.
    const std::size_t room = width_ > 1 ? static_cast<std::size_t>(width_ - 1) : 0;
    std::string shownPrefix = prefix.substr(0, std::min(prefix.size(), room));
    std::string shownText = line.text.substr(0, room - shownPrefix.size());
    const std::string blanks(room - shownPrefix.size() - shownText.size(), ' ');
    const COORD row{0, static_cast<short>(top_ + static_cast<short>(phone))};
    SetConsoleCursorPosition(handle_, row);
    writeText(shownPrefix);
    if (line.colour != kNormalColour)
        SetConsoleTextAttribute(handle_, line.colour);
    writeText(shownText);
    if (line.colour != kNormalColour)
        SetConsoleTextAttribute(handle_, kNormalColour);
    writeText(blanks);
    // The cursor waits below the phones' lines.
    SetConsoleCursorPosition(
        handle_, COORD{0, static_cast<short>(top_ + static_cast<short>(lines_.size()))});
}

void StationConsole::show(std::size_t phone, const std::string& text, WORD colour) {
    Line& line = lines_.at(phone);
    line.text = text;
    line.colour = colour;
    if (colour != kNormalColour)
        log_.writeLine(names_[phone] + " : " + text);
    if (ended_)
        return;
    if (console_) {
        drawLine(phone);
        return;
    }
    const std::string step = statusStep(text);
    if (colour == kNormalColour && step == line.lastStep)
        return;
    line.lastStep = step;
    writeLine(names_[phone] + " : " + text);
}

void StationConsole::notice(const std::string& text, WORD colour) {
    log_.writeLine(text);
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
