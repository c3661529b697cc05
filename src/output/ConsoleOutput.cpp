#include "output/ConsoleOutput.h"

#include "productapi/Timing.h"

#include <cstdio>

namespace quarn {

void writeText(const std::string& text) {
    QUARN_TIMED(console);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void writeLine(const std::string& text) {
    writeText(text + '\n');
}

} // namespace quarn
