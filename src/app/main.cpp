// quarn: drives a connected phone through the production steps of every
// given variant package, by means of the phone maker's Product API.

#include "app/ErrorReport.h"
#include "core/Options.h"
#include "core/Usage.h"
#include "driver/GeneratorApp.h"
#include "output/ConsoleOutput.h"
#include "platform/Paths.h"

#include <windows.h>

#include <objbase.h>

#include <memory>

using namespace quarn;

namespace {

int runProgram(const Arguments& args) {
    auto workingDirectory = currentDirectory();
    CommandLine commandLine = readCommandLine(args, workingDirectory.value_or(""), systemPaths());
    if (!workingDirectory)
        commandLine.pathTooLong = true;
    // The PIN never reaches the log: its value is masked in the logged command line.
    std::string commandLineForLog = commandLineText(args, optionValueIndex("-pin", args));

    for (const std::string& line : bannerLines())
        writeLine(line);
    if (args.size() <= 1) {
        for (const std::string& entry : usageEntries())
            writeLine(entry);
        return 1;
    }

    validate(commandLine, systemPaths());
    auto app = std::make_unique<GeneratorApp>(kVersion);
    app->startup(commandLineForLog, commandLine.options);
    app->run();
    app->unload();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    setUpStandardOutput();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    Arguments args(argv, argv + argc);

    int exitCode;
    try {
        exitCode = runProgram(args);
    } catch (const ErrorCode& error) {
        exitCode = reportError(console, error);
    } catch (const ComError& error) {
        exitCode = reportError(console, error);
    } catch (const std::exception& error) {
        exitCode = reportUnexpected(console, error.what());
    }
    CoUninitialize();
    CloseHandle(console);
    return exitCode;
}
