#include "output/ConsoleOutput.h"

#include "productapi/Timing.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace quarn {

namespace {

// Larger than any one text the program shows, so that each is one write.
constexpr size_t kOutputBufferSize = 4096;

unsigned long textCount = 0;
// Whether standard output is in binary mode, so that writeText makes the line ends.
bool binaryMode = false;

} // namespace

void setUpStandardOutput() {
    binaryMode = _setmode(_fileno(stdout), _O_BINARY) != -1;
    std::setvbuf(stdout, nullptr, _IOFBF, kOutputBufferSize);
}

void writeText(const std::string& text) {
    QUARN_TIMED(console);
    std::string bytes;
    bytes.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n' && binaryMode)
            bytes += '\r';
        bytes += c;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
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
