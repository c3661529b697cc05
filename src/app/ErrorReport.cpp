#include "app/ErrorReport.h"

#include "output/ConsoleOutput.h"
#include "output/StatusConsole.h"

#include <cstdio>

namespace quarn {

namespace {

void printInRed(HANDLE console, const std::string& text) {
    std::fflush(stdout);
    SetConsoleTextAttribute(console, kErrorColour);
    if (!text.empty())
        writeLine(text);
    std::fflush(stdout);
    SetConsoleTextAttribute(console, kNormalColour);
}

} // namespace

int reportError(HANDLE console, const ErrorCode& error) {
    printInRed(console, error.message());
    return error.value();
}

int reportError(HANDLE console, const ComError& error) {
    printInRed(console, comFailureReport(error));
    return static_cast<int>(error.code());
}

int reportUnexpected(HANDLE console, const std::string& what) {
    printInRed(console, "\nERROR: Unexpected failure: " + what);
    return static_cast<int>(E_UNEXPECTED);
}

} // namespace quarn
