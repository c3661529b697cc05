#pragma once

#include <string>

namespace quarn {

// Gives standard output a buffer of its own. Unbuffered, every character is
// one write, which a console takes a long time over; buffered, each text
// below is one write. Called once, before anything is written.
void bufferStandardOutput();

// Writes a text to standard output and flushes it, so that it is on the
// console before the cursor moves or the colour changes.
void writeText(const std::string& text);

// Writes a text followed by an end of line (a line break, then a flush).
void writeLine(const std::string& text);

// How many texts have been written so far: a writer that keeps track of the
// cursor sees by it whether anyone else has written since.
unsigned long textsWritten();

} // namespace quarn
