// quarn: drives a connected phone through the production steps of every
// given variant package, by means of the phone maker's Product API.

#include "app/ErrorReport.h"
#include "core/DeviceName.h"
#include "core/Options.h"
#include "core/PrivateKeySetting.h"
#include "core/Usage.h"
#include "driver/GeneratorApp.h"
#include "driver/PhoneClaims.h"
#include "driver/PhoneWorker.h"
#include "driver/PutBack.h"
#include "driver/ReportsPage.h"
#include "driver/Station.h"
#include "output/ConsoleOutput.h"
#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "platform/Paths.h"
#include "platform/StopSignal.h"

#include <windows.h>

#include <objbase.h>

#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <optional>

using namespace quarn;

namespace {

// The key file is read only when a package needs it, deep in a run: a device
// there is refused before the run, as for a path option.
void refuseDeviceKeyFile() {
    const char* keyFile = std::getenv(simLockKeyFileVariable);
    if (keyFile && pathNamesDevice(keyFile))
        throw ErrorCode(kNotAFile, std::string(simLockKeyFileVariable) +
                                       " names a device, not a file: " + keyFile);
}

// A station's put-back process (its one argument after the switch, and the
// station's pipe); refused when the switch is given by hand.
int runPutBackProcess(const Arguments& args) {
    const std::optional<PutBackOrder> order =
        args.size() == 3 ? parsePutBackOrder(args[2]) : std::nullopt;
    auto pipe = order ? StationPipe::open(order->pipeName) : nullptr;
    if (!pipe)
        throw ErrorCode(kStationProblem, std::string(kPutBackSwitch) +
                                             " is the station's own switch for the processes it "
                                             "starts: no station's pipe is there.");
    PhoneWorker station(std::move(pipe), StationLinkArgument{order->pipeName});
    return runPutBack(*order, station);
}

// A run that ended without failing but not whole says why, as an error that
// ended it would.
int endOfRun(int exitCode) {
    const std::optional<ExitCode> code = exitCodeOf(static_cast<std::uint32_t>(exitCode));
    if (code == kRunStopped || code == kListNotWritten)
        throw ErrorCode(*code);
    return exitCode;
}

int runProgram(const AnsiArguments& command) {
    const Arguments& args = command.arguments;
    if (hasFlag(kPutBackSwitch, args))
        return runPutBackProcess(args);
    auto workingDirectory = currentDirectory();
    CommandLine commandLine = readCommandLine(args, workingDirectory.value_or(""), systemPaths());
    if (!workingDirectory)
        commandLine.pathTooLong = true;
    // The PIN never reaches the log: its value is masked in the logged command line.
    std::string commandLineForLog = commandLineText(args);

    for (const std::string& line : bannerLines())
        writeLine(line);
    if (args.size() <= 1) {
        for (const std::string& entry : usageEntries())
            writeLine(entry);
        return kUsageShown;
    }

    // What the rules take without a word but the operator may not have meant
    // is shown now, before any refusal, and logged when the log exists.
    for (const std::string& warning : commandLine.options.commandLineWarnings)
        writeLine(warning);

    // Names that the code page cannot carry are refused before anything else
    // looks at them: in their place a "?" would act as a wildcard.
    if (!workingDirectoryInCodePage())
        throw ErrorCode(kNotInCodePage, "The working directory holds characters that "
                                        "the system code page cannot represent.");
    refuseUnrepresentableValues(args, command.unrepresentable);
    refuseRunReportWithoutPath(args);
    refuseDeviceKeyFile();
    // The reports mode: a page of run reports already written.
    if (!commandLine.reportsPattern.empty())
        return runReportsPage(kVersion, commandLine);
    validate(commandLine, systemPaths());
    const std::string& reportPath = commandLine.options.runReportPath;
    if (!reportPath.empty() && !canAppendTo(reportPath))
        throw ErrorCode(kRunReportUnusable);
    const std::string& pagePath = commandLine.options.runPagePath;
    if (!pagePath.empty() && !canReplaceFile(pagePath))
        throw ErrorCode(kRunReportUnusable, "The given run page file cannot be written.");
    const RunOptions& options = commandLine.options;
    // One phone, one quarn: the run holds its phone (a station every phone of
    // its list) before anything touches it. A station's phone process holds
    // its phone's claim from the station.
    std::vector<PhoneClaim> claims;
    if (commandLine.stationLink.empty())
        claims = claimPhones(options);
    // A station: one phone process for each phone of -cf.
    if (!options.phoneConnections.empty() && commandLine.stationLink.empty()) {
        // The station's console draws its lines where the start's texts end.
        settleOutput();
        return endOfRun(runStation(kVersion, commandLineForLog, options, args, std::move(claims)));
    }
    // A phone process of a station: its pipe must be there.
    std::unique_ptr<PhoneWorker> worker;
    if (!commandLine.stationLink.empty()) {
        const auto link = parseStationLink(commandLine.stationLink);
        auto pipe = link ? StationPipe::open(link->pipeName) : nullptr;
        if (!pipe)
            throw ErrorCode(kStationProblem,
                            std::string(kStationLinkSwitch) +
                                " is the station's own switch for the phone processes it "
                                "starts: no station's pipe is there.");
        worker = std::make_unique<PhoneWorker>(std::move(pipe), *link);
    }
    auto app = std::make_unique<GeneratorApp>(kVersion);
    auto run = [&] {
        app->setStationLink(worker.get());
        app->startup(commandLineForLog, commandLine.options);
        const int code = app->runOrCheck();
        app->unload();
        return code;
    };
    // What ends a phone's run goes to its log too: the station's summary
    // names the phone, its log tells the rest.
    auto logLeaving = [&](const std::string& text) {
        app->writeLogLine("The phone leaves the station: " + text);
    };
    return endOfRun(worker ? worker->runAndReport(run, logLeaving) : run());
}

} // namespace

// The wide entry point: the arguments arrive as UTF-16, so that a name the
// code page cannot carry is noticed instead of arriving with "?" in it.
int wmain(int argc, wchar_t** argv) {
    setUpStandardOutput();
    // A station's phone process leaves the console's Ctrl+C to the station,
    // which forwards it: the switch is looked for before any press counts.
    // So does the process that puts a phone back: it is the station's.
    for (int i = 1; i < argc; ++i)
        if (_wcsicmp(argv[i], L"-stationlink") == 0 || _wcsicmp(argv[i], L"-putback") == 0)
            ignoreConsoleBreaks();
    // Ctrl+C and the console closing end the run in order, never mid-call.
    installStopHandler();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);

    int exitCode;
    try {
        exitCode = runProgram(ansiArguments(argc, argv));
    } catch (...) {
        exitCode = reportFailure(console, std::current_exception());
    }
    CoUninitialize();
    return exitCode;
}
