#pragma once

#include <string>

namespace quarn {

// Sets standard output up for the writers below; called once, before anything
// is written. Every write to a console costs far more than its text, so each
// text goes out in one write: standard output gets a buffer of its own
// (unbuffered, every character is one write), and binary mode, since the text
// mode's translation costs each write a second round trip to the console.
// writeText then turns every line break into CR LF as the text mode would:
// all that goes to standard output goes through it.
//
// On a console each write is a round trip to the console's own process
// (under Wine), and the first waits until that process, started with the
// program, is ready. So that the program does not wait for them, texts for
// a console go out in order from a thread of their own, several at once
// when they come faster than the console takes them: whoever uses the
// console beyond writing text to it (its mode, cursor or colours) first
// waits for them (waitForOutput). Through a pipe or into a file each text is
// written at once.
void setUpStandardOutput();

// Writes a text to standard output: at once and flushed, or on a console in
// turn after the texts before it.
void writeText(const std::string& text);

// Writes a text followed by an end of line (a line break, then a flush).
void writeLine(const std::string& text);

// Waits until every text written so far is out, flushed, so that the cursor
// or the colour can change after it.
void waitForOutput();

// waitForOutput, and from then on every text is written at once: for
// writers that move the cursor between their texts themselves, and at the
// program's exit.
void settleOutput();

// How many texts have been written so far: a writer that keeps track of the
// cursor sees by it whether anyone else has written since.
unsigned long textsWritten();

} // namespace quarn
