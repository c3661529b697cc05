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
// A console is still being set up while the program starts (under Wine a
// process of its own, started with the program), and its first write waits
// for it. So that the start goes on meanwhile (the options checked, the
// Product API loaded), the texts written to a console before settleOutput
// go out in order from a thread of their own; settleOutput waits for them.
void setUpStandardOutput();

// Writes a text to standard output and flushes it, so that it is on the
// console before the cursor moves or the colour changes (after
// settleOutput: before it, it is on its way, in order).
void writeText(const std::string& text);

// Writes a text followed by an end of line (a line break, then a flush).
void writeLine(const std::string& text);

// Waits until every text written so far is out; from then on each text is
// written at once. Called before anything uses the console beyond writing
// text to it (its mode, cursor or colours), and at the program's exit.
void settleOutput();

// How many texts have been written so far: a writer that keeps track of the
// cursor sees by it whether anyone else has written since.
unsigned long textsWritten();

} // namespace quarn
