#include "output/ConsoleOutput.h"

#include "productapi/Timing.h"

#include <cstdio>

namespace quarn {

namespace {

// Larger than any one text the program shows, so that each is one write.
constexpr size_t kOutputBufferSize = 4096;

unsigned long textCount = 0;

} // namespace

void bufferStandardOutput() {
    std::setvbuf(stdout, nullptr, _IOFBF, kOutputBufferSize);
}

void writeText(const std::string& text) {
    QUARN_TIMED(console);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    ++textCount;
}

void writeLine(const std::string& text) {
    writeText(text + '\n');
}

unsigned long textsWritten() {
    return textCount;
}

} // namespace quarn
