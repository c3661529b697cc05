/*
 * Turns the failure that ended a run into a red console message and an exit code. The typed
 * overloads wrap their error in an exception_ptr, so every failure takes its text and code from
 * entryPointMessage.
 */
#include "app/ErrorReport.h"

#include "driver/FailureReport.h"

#include "output/ConsoleOutput.h"
#include "output/StatusConsole.h"

#include <cstdio>

namespace quarn {

namespace {

void printInRed(HANDLE console, const std::string& text) {
    settleOutput();
    // Flushed before each colour change, because buffered text would otherwise appear in the
    // colour set later.
    std::fflush(stdout);
    SetConsoleTextAttribute(console, kErrorColour);
    if (!text.empty())
        writeLine(text);
    std::fflush(stdout);
    SetConsoleTextAttribute(console, kNormalColour);
}

} // namespace

int reportFailure(HANDLE console, const std::exception_ptr& failure) {
    const FailureMessage shown = entryPointMessage(failure);
    printInRed(console, shown.message);
    return static_cast<int>(shown.exitCode);
}

int reportError(HANDLE console, const ErrorCode& error) {
    return reportFailure(console, std::make_exception_ptr(error));
}

int reportError(HANDLE console, const ComError& error) {
    return reportFailure(console, std::make_exception_ptr(error));
}

} // namespace quarn
