#include "driver/Station.h"

#include "core/ChildCommandLine.h"
#include "core/ErrorCode.h"
#include "core/HexCode.h"
#include "core/FailedList.h"
#include "core/LogNaming.h"
#include "core/RunReport.h"
#include "core/RunSummaryText.h"
#include "core/SprName.h"
#include "core/StationMessage.h"
#include "core/StationQueue.h"
#include "core/TextCase.h"
#include "output/ConsoleOutput.h"
#include "output/LogFile.h"
#include "output/LogNumber.h"
#include "output/RunPageFile.h"
#include "output/RunReportFile.h"
#include "output/StationConsole.h"
#include "output/StatusConsole.h"
#include "platform/ChildProcess.h"
#include "platform/PhoneClaim.h"
#include "platform/Registry.h"
#include "platform/RunIdentity.h"
#include "platform/StationPipe.h"
#include "platform/StopSignal.h"
#include "platform/WholeFile.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace quarn {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::int64_t millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A line from a phone's pipe; none when its pipe has broken.
struct Event {
    std::size_t phone;
    std::optional<std::string> line;
};

class EventQueue {
  public:
    void push(Event event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(std::move(event));
        arrived_.notify_one();
    }
    std::optional<Event> pop(std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!arrived_.wait_for(lock, wait, [this] { return !events_.empty(); }))
            return std::nullopt;
        Event event = std::move(events_.front());
        events_.pop_front();
        return event;
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Event> events_;
};

struct Phone {
    std::size_t number = 0; // 1-based, the line of the list
    std::string connection;
    std::unique_ptr<ChildProcess> process;
    std::unique_ptr<StationPipe> pipe;
    std::thread reader;
    std::atomic<bool> readerDone{false};
    std::string logFile;
    // Held for the station's run: a phone that leaves early keeps its log,
    // whose number a phone started after it would take otherwise.
    LogNumberClaim logClaim; // the phone's log, claimed and held by the station
    bool greeted = false;    // it named its log
    bool saidBye = false;    // it ended in order
    bool gone = false;       // its process and pipe are done with
    bool hasLeft = false;    // taken out by a failure
    // What the phone answered with once connected ("RM-1234 004401ABCDEF012"),
    // and the SPR file name it makes, by which phones are compared.
    std::string identity;
    std::string identityKey;
    Clock::time_point lastHeard;
    std::optional<std::string> endedBecause; // the station ended it (hang)
};

WORD colourOf(StatusColour colour) {
    return colour == StatusColour::success ? kSuccessColour
           : colour == StatusColour::error ? kErrorColour
                                           : kNormalColour;
}

// The station's options as its log and run report show them: the connection
// is every phone's.
RunOptions withEveryPhone(const RunOptions& options) {
    RunOptions shown = options;
    shown.connectionString.clear();
    for (const std::string& connection : options.phoneConnections)
        shown.connectionString += (shown.connectionString.empty() ? "" : "; ") + connection;
    return shown;
}

// "USB DEVICE_INDEX:2" for "BUS_NAME:USB DEVICE_INDEX:2".
std::string shownConnection(const std::string& connection) {
    const std::string bus = "BUS_NAME:";
    return connection.starts_with(bus) ? connection.substr(bus.size()) : connection;
}

class Station {
  public:
    Station(const std::string& version, const std::string& commandLine, const RunOptions& options,
            const std::vector<std::string>& arguments, std::vector<PhoneClaim> claims)
        : version_(version), commandLine_(commandLine), options_(options), arguments_(arguments),
          claims_(std::move(claims)),
          queue_(options.variantPackages.size(), options.phoneConnections.size(),
                 options.abortOnFirstFailure) {
        for (std::size_t i = 0; i < options.phoneConnections.size(); ++i) {
            phones_.emplace_back();
            phones_.back().number = i + 1;
            phones_.back().connection = options.phoneConnections[i];
        }
    }
    ~Station();

    int run();

  private:
    void begin();
    // Starts the phone's process with its pipe; then waits until it has
    // connected and reads what it says. The phones start together.
    void launchPhone(Phone& phone);
    void connectPhone(Phone& phone);
    void pump(std::chrono::milliseconds wait);
    void handle(Phone& phone, const StationMessage& message);
    void pipeBroke(Phone& phone);
    // Why the phone is taken out: it answered as an earlier phone did; empty
    // when it did not.
    std::string identityTakenOut(Phone& phone, const StationMessage& identity);
    void leave(Phone& phone, ReportFailure failure);
    void failPackage(Phone& phone, std::size_t position, const ReportFailure& failure);
    void checkStops();
    void checkSilence();
    void sendAll(StationMessageKind kind, const std::string& text);
    void send(Phone& phone, const StationMessage& message);
    bool allGone() const;
    std::size_t index(const Phone& phone) const { return phone.number - 1; }
    std::string name(const Phone& phone) const {
        return "Phone " + std::to_string(phone.number) + " " + shownConnection(phone.connection);
    }
    int finish();
    void writeReport(const std::string& line, bool isRunStart = false);
    // A phone's variant record, with the phone named in it, into the report
    // and the page.
    void writeVariantRecord(const Phone& phone, const std::string& line);
    // A record into the run's page (-ph), which is written anew.
    void writePage(const std::string& line);
    std::string runStartLine(bool replaced) const;

    std::string version_;
    std::string commandLine_;
    RunOptions options_;
    std::vector<std::string> arguments_;
    // Each phone's claim (in the phones' order), lent to its process.
    std::vector<PhoneClaim> claims_;
    StationQueue queue_;
    std::deque<Phone> phones_;
    EventQueue events_;
    LogFile log_;
    LogNumberClaim logClaim_;
    std::unique_ptr<StationConsole> console_;
    RunIdentity run_;
    Clock::time_point start_ = Clock::now();
    std::optional<RunReportFile> report_;
    bool csv_ = false;
    bool reportFailureShown_ = false;
    std::optional<RunPageFile> page_;
    bool pageFailureShown_ = false;
    std::string productApiPath_;
    std::vector<std::string> failedPaths_;
    std::optional<RunStop> stop_;
    std::optional<Clock::time_point> endingDeadline_;
    std::optional<ReportFailure> abortFailure_; // the first failure under -a
    std::optional<ReportFailure> lastLeave_;    // the failure of the last phone that left
};

Station::~Station() {
    for (Phone& phone : phones_) {
        if (!phone.reader.joinable())
            continue;
        // A phone still running when the station ends (the console closing):
        // its read is cancelled (again, should it start after a cancel) so
        // that its reader ends before what it uses goes.
        while (!phone.readerDone) {
            phone.pipe->cancelRead();
            std::this_thread::sleep_for(10ms);
        }
        phone.reader.join();
    }
}

void Station::begin() {
    logClaim_ = claimLogNumber(options_.logFolder(), options_.currentDirectory);
    log_.setPath(logFilePath(options_.logFolder(), logClaim_.number));
    // The phones' logs follow the station's, in the phones' order, claimed and
    // held here for the whole run: the phones start together, and no other
    // quarn takes a phone's number, also after that phone has ended. A ring
    // without a number for each refuses the station before it shows anything.
    for (Phone& phone : phones_) {
        phone.logClaim = claimLogNumber(options_.logFolder(), options_.currentDirectory);
        phone.logFile = logFilePath(options_.logFolder(), phone.logClaim.number);
    }

    for (const std::string& line : runConfigurationLines(withEveryPhone(options_), log_.path()))
        writeLine(line);
    writeLine("Phones : " + std::to_string(phones_.size()) +
              ", each run by a quarn process of "
              "its own; packages handed out one at a time.\n");

    log_.writeLine("Trevik Product Verification File Generator for ZT2.0 - version " + version_);
    log_.writeLine(commandLine_);
    for (const std::string& warning : options_.commandLineWarnings)
        log_.writeLine(warning);
    log_.writeLine("Station with " + std::to_string(phones_.size()) + " phones, " +
                   std::to_string(options_.variantPackages.size()) + " packages.");
    for (const Phone& phone : phones_)
        log_.writeLine("Phone " + std::to_string(phone.number) + " : " + phone.connection);

    run_ = {newRunId(), computerNameUtf8(), userNameUtf8(), false};
    if (!options_.productApiPath.empty()) {
        productApiPath_ = options_.productApiPath;
    } else {
        try {
            productApiPath_ = productApiFolderFromRegistry() + "pa_root.dll";
        } catch (...) {
            // Each phone process finds out for itself and says so.
        }
    }
    if (!options_.runReportPath.empty()) {
        csv_ = isCsvReportPath(options_.runReportPath);
        report_.emplace(options_.runReportPath, csv_ ? "\r\n" : "\n");
        if (!csv_)
            writeReport(runStartLine(false), true);
    }

    std::vector<std::string> names;
    for (const Phone& phone : phones_)
        names.push_back(name(phone));
    console_ = std::make_unique<StationConsole>(log_, std::move(names));
    console_->begin();
    if (!options_.runPagePath.empty()) {
        page_.emplace(options_.runPagePath, version_);
        writePage(runStartLine(false));
    }
}

std::string Station::runStartLine(bool replaced) const {
    return RunReportLines(ansiToUtf8, run_)
        .runStart({reportTimeNow(), replaced, version_, log_.path(), productApiPath_, std::nullopt,
                   withEveryPhone(options_)});
}

void Station::writeReport(const std::string& line, bool isRunStart) {
    if (!report_)
        return;
    const bool written = report_->append([&](const ReportFileState& state) {
        if (csv_)
            return (state.isNew ? "\xEF\xBB\xBF" + RunReportLines::csvHeader() + "\r\n"
                                : std::string()) +
                   line + "\r\n";
        return (state.replaced && !isRunStart ? runStartLine(true) + "\n" : std::string()) + line +
               "\n";
    });
    if (written || reportFailureShown_)
        return;
    reportFailureShown_ = true;
    console_->notice("Error: the run report (" + options_.runReportPath + ") could not be written.",
                     kErrorColour);
}

void Station::launchPhone(Phone& phone) {
    phone.lastHeard = Clock::now();
    const std::string pipeName =
        "\\\\.\\pipe\\quarn-station-" + std::to_string(GetCurrentProcessId()) + "-" +
        std::to_string(phone.number) + "-" + std::to_string(GetTickCount64());
    phone.pipe = StationPipe::create(pipeName);
    if (phone.pipe) {
        const StationLinkArgument link{pipeName, phone.number, run_.runId, phone.logClaim.number};
        // The phone's claim goes with its process, and outlives the station
        // while the process runs.
        const PhoneClaim::Lent lent = claims_[index(phone)].lentToNextProcess();
        phone.process = ChildProcess::startThisProgram(
            joinCommandLine(phoneProcessArguments(arguments_, phone.connection, link)));
    }
}

void Station::connectPhone(Phone& phone) {
    const DWORD limitMs = static_cast<DWORD>(options_.hangLimitSeconds) * 1000;
    if (!phone.process || !phone.pipe->waitForPeer(phone.process->handle(), limitMs)) {
        std::string why = !phone.pipe      ? "its pipe could not be made"
                          : !phone.process ? "its process could not be started"
                                           : "its process ended before it connected";
        if (phone.process && !phone.process->ended()) {
            phone.process->terminate(static_cast<UINT>(kStationProblem));
            why = "its process did not connect within " +
                  std::to_string(options_.hangLimitSeconds) + " s";
        }
        phone.gone = true;
        leave(phone, {static_cast<std::uint32_t>(kStationProblem),
                      "The phone process failed: " + why + "."});
        return;
    }
    StationPipe* pipe = phone.pipe.get();
    std::atomic<bool>* done = &phone.readerDone;
    const std::size_t at = index(phone);
    phone.reader = std::thread([this, pipe, done, at] {
        while (std::optional<std::string> line = pipe->readLine())
            events_.push({at, std::move(line)});
        events_.push({at, std::nullopt});
        *done = true;
    });
}

void Station::send(Phone& phone, const StationMessage& message) {
    if (phone.pipe && !phone.gone)
        phone.pipe->writeLine(stationMessageLine(message));
}

void Station::sendAll(StationMessageKind kind, const std::string& text) {
    StationMessage message{kind};
    message.text = text;
    for (Phone& phone : phones_)
        send(phone, message);
}

void Station::pump(std::chrono::milliseconds wait) {
    if (std::optional<Event> event = events_.pop(wait)) {
        Phone& phone = phones_[event->phone];
        if (!event->line) {
            pipeBroke(phone);
        } else {
            phone.lastHeard = Clock::now();
            if (std::optional<StationMessage> message = parseStationMessage(*event->line))
                handle(phone, *message);
            else
                log_.writeLine(name(phone) + " : not understood: " + *event->line);
        }
    }
    checkStops();
    checkSilence();
}

void Station::handle(Phone& phone, const StationMessage& m) {
    const std::size_t count = options_.variantPackages.size();
    switch (m.kind) {
    case StationMessageKind::hello:
        phone.greeted = true;
        phone.logFile = m.text;
        log_.writeLine(name(phone) + " : log file " + m.text);
        console_->show(index(phone), "log file " + m.text, kNormalColour);
        break;
    case StationMessageKind::ask:
        if (const std::optional<std::size_t> position = queue_.take(index(phone))) {
            StationMessage package{StationMessageKind::package};
            package.path = options_.variantPackages[*position];
            package.position = *position + 1;
            package.count = count;
            package.last = *position + 1 == count;
            send(phone, package);
        } else {
            send(phone, StationMessage{StationMessageKind::none});
        }
        break;
    case StationMessageKind::status:
        console_->show(index(phone), m.text, colourOf(m.colour));
        break;
    case StationMessageKind::variant: {
        const std::optional<std::size_t> running = queue_.packageOf(index(phone));
        if (!running || *running + 1 != m.position) {
            log_.writeLine(name(phone) +
                           " : result of a package it does not run: " + std::to_string(m.position));
            break;
        }
        queue_.end(index(phone), m.succeeded);
        if (!m.succeeded) {
            failedPaths_.push_back(options_.variantPackages[*running]);
            if (options_.abortOnFirstFailure && !abortFailure_)
                abortFailure_ = ReportFailure{m.code.value_or(kGeneralError), m.text};
        }
        if (!m.csvRow.empty())
            writeReport(m.csvRow);
        if (!m.record.empty())
            writeVariantRecord(phone, m.record);
        break;
    }
    case StationMessageKind::left:
        leave(phone, {m.code.value_or(kGeneralError), m.text});
        break;
    case StationMessageKind::bye:
        phone.saidBye = true;
        break;
    case StationMessageKind::identity: {
        StationMessage checked{StationMessageKind::identityChecked};
        checked.text = identityTakenOut(phone, m);
        send(phone, checked);
        break;
    }
    default:
        break;
    }
}

std::string Station::identityTakenOut(Phone& phone, const StationMessage& identity) {
    phone.identity = identity.productType + " " + identity.productId;
    // One SPR file name is one phone to the station: also identities that
    // differ only where the name leaves them alike.
    const std::string key =
        upperCase(sprFileNameFrom(identity.productType, identity.productId, false, std::string()));
    log_.writeLine(name(phone) + " : identity " + phone.identity);
    for (const Phone& other : phones_) {
        if (&other == &phone || other.identityKey != key)
            continue;
        const std::string why = "It answers with the identity of " + name(other) + " (" +
                                other.identity +
                                "): the same phone, or one whose SPR files would take the "
                                "other's names; taken out before any change to it.";
        log_.writeLine(name(phone) + " : " + why);
        return why;
    }
    phone.identityKey = key;
    return std::string();
}

void Station::pipeBroke(Phone& phone) {
    // The pipe breaks as the process ends: wait for its exit code.
    if (!phone.process->waitForEnd(5000))
        phone.process->terminate(static_cast<UINT>(kStationProblem));
    phone.process->waitForEnd(5000);
    if (phone.reader.joinable())
        phone.reader.join();
    const DWORD code = phone.process->exitCode().value_or(0);
    const std::string exitCode = code < 0x10000 ? std::to_string(code) : hexCode8(code);
    if (!phone.saidBye) {
        const std::string why = phone.endedBecause.value_or(
            "The phone process ended unexpectedly, exit code " + exitCode + ".");
        leave(phone, {static_cast<std::uint32_t>(kStationProblem), why});
    }
    phone.gone = true;
    log_.writeLine(name(phone) + " : phone process ended, exit code " + exitCode + ".");
}

void Station::leave(Phone& phone, ReportFailure failure) {
    if (phone.hasLeft)
        return;
    phone.hasLeft = true;
    if (const std::optional<std::size_t> position = queue_.packageOf(index(phone)))
        failPackage(phone, *position, failure);
    queue_.leave(index(phone), failure.text);
    console_->show(index(phone), "left: " + failure.text, kErrorColour);
    lastLeave_ = std::move(failure);
}

// A package whose phone gave no result of its own: failed with the reason.
void Station::failPackage(Phone& phone, std::size_t position, const ReportFailure& failure) {
    const std::string& path = options_.variantPackages[position];
    failedPaths_.push_back(path);
    if (options_.abortOnFirstFailure && !abortFailure_)
        abortFailure_ = failure;
    if ((!report_ || csv_) && !page_)
        return;
    VariantRecord record;
    record.time = reportTimeNow();
    record.package = path;
    record.position = position + 1;
    record.count = options_.variantPackages.size();
    record.failure = failure;
    writeVariantRecord(phone, RunReportLines(ansiToUtf8, run_).variant(record));
}

void Station::writeVariantRecord(const Phone& phone, const std::string& line) {
    const std::string record =
        variantLineWithPhone(line, phone.number, ansiToUtf8(phone.connection),
                             ansiToUtf8(phone.logFile))
            .value_or(line);
    if (!csv_)
        writeReport(record);
    writePage(record);
}

void Station::writePage(const std::string& line) {
    if (!page_ || page_->record(line) || pageFailureShown_)
        return;
    pageFailureShown_ = true;
    console_->notice("Error: the run page (" + options_.runPagePath + ") could not be written.",
                     kErrorColour);
}

void Station::checkStops() {
    const StopRequest request = stopRequest();
    if (request.source == StopSource::none)
        return;
    if (!stop_) {
        stop_ = RunStop{request.source, false};
        queue_.stop();
        console_->notice(stopAfterPackageNotice(request.source), kNormalColour);
        sendAll(StationMessageKind::stop, stopSourceKey(request.source));
    }
    if ((request.ending || request.presses >= 2) && !stop_->atOnce) {
        stop_->atOnce = true;
        console_->notice(stopAtOnceNotice(request.source), kNormalColour);
        sendAll(StationMessageKind::stopAtOnce, stopSourceKey(request.source));
    }
    // The system ends the process within seconds: the phones have a
    // moment to report, then the station records what it knows.
    if (request.ending && !endingDeadline_)
        endingDeadline_ = Clock::now() + 2s;
}

void Station::checkSilence() {
    const auto limit = std::chrono::seconds(options_.hangLimitSeconds);
    for (Phone& phone : phones_) {
        if (phone.gone || !phone.process || phone.endedBecause ||
            Clock::now() - phone.lastHeard < limit)
            continue;
        phone.endedBecause = "The phone process did not answer for " +
                             std::to_string(options_.hangLimitSeconds) +
                             " s (-hang): the station ended it.";
        log_.writeLine(name(phone) + " : " + *phone.endedBecause);
        phone.process->terminate(static_cast<UINT>(kStationProblem));
    }
}

bool Station::allGone() const {
    for (const Phone& phone : phones_)
        if (!phone.gone)
            return false;
    return true;
}

int Station::run() {
    begin();
    // All at once: the station claimed each phone's log number already.
    for (Phone& phone : phones_)
        launchPhone(phone);
    // A stop meanwhile reaches each phone as it asks for its first package:
    // the queue hands out nothing more.
    for (Phone& phone : phones_) {
        connectPhone(phone);
        pump(0ms);
    }
    while (!allGone() && !(endingDeadline_ && Clock::now() > *endingDeadline_))
        pump(100ms);
    return finish();
}

int Station::finish() {
    console_->end();
    const std::size_t count = options_.variantPackages.size();
    // A package handed out whose phone never told its end (the station ended first).
    for (std::size_t position = 0; position < count; ++position)
        if (queue_.state(position) == StationQueue::State::running)
            failedPaths_.push_back(options_.variantPackages[position]);

    std::vector<std::string> failed = failedPaths_;
    sortDistinct(failed);
    const std::size_t notProcessed = queue_.count(StationQueue::State::waiting);
    const std::string summary =
        runSummaryLine(count, static_cast<std::int32_t>(failed.size()), notProcessed);
    writeLine("\n" + summary);
    log_.writeLine(summary);
    bool everyPhoneLeft = true;
    for (const Phone& phone : phones_) {
        if (!phone.hasLeft) {
            everyPhoneLeft = false;
            continue;
        }
        const std::string line =
            name(phone) + " left the station: " + queue_.leaveReason(index(phone));
        writeLine(line);
        log_.writeLine(line);
    }

    bool listNotWritten = false;
    std::optional<std::string> failedListPath;
    if (!failed.empty()) {
        const std::string listName = failedVariantsFileName(logClaim_.number);
        if (writeWholeFile(options_.currentDirectory + listName, failedListText(failed))) {
            failedListPath = options_.currentDirectory + listName;
            for (const std::string& line : failedListNotice(listName))
                writeLine(line);
        } else {
            listNotWritten = true;
            console_->notice("\n" + failedListWriteError(listName), kErrorColour);
        }
    }
    std::optional<std::string> resumeListPath;
    const std::vector<std::string> left = resumeList(options_.variantPackages, queue_.succeeded());
    if (!left.empty()) {
        const std::string listName = resumeListFileName(logClaim_.number);
        const std::string path = options_.currentDirectory + listName;
        writeText("\n");
        if (writeWholeFile(path, failedListText(left))) {
            resumeListPath = path;
            for (const std::string& line : resumeListNotice(listName))
                writeLine(line);
            log_.writeLine("Variants not done (" + std::to_string(left.size()) + ") listed in " +
                           path + ".");
        } else {
            listNotWritten = true;
            console_->notice(resumeListWriteError(listName), kErrorColour);
        }
    }

    std::optional<ReportFailure> ending;
    int exitCode = 0;
    if (listNotWritten) {
        exitCode = kListNotWritten;
    } else if (stop_) {
        exitCode = kRunStopped;
    } else if (abortFailure_) {
        ending = abortFailure_;
    } else if (everyPhoneLeft && lastLeave_) {
        ending = lastLeave_;
    }
    if (ending)
        exitCode = static_cast<int>(ending->code);

    if ((report_ && !csv_) || page_) {
        RunEndRecord record;
        record.time = reportTimeNow();
        record.variantCount = count;
        record.failed = failed.size();
        record.notProcessed = notProcessed;
        record.succeeded = count - std::min(count, record.failed + notProcessed);
        record.failedListPath = failedListPath;
        record.exitCode = static_cast<std::uint32_t>(exitCode);
        record.durationMs = millisecondsSince(start_);
        record.failure = ending;
        record.stop = stop_;
        record.resumeListPath = resumeListPath;
        const std::string line = RunReportLines(ansiToUtf8, run_).runEnd(record);
        if (!csv_)
            writeReport(line);
        writePage(line);
    }
    if (ending) {
        const std::string message = errorCodeMessage(exitCode);
        throw ErrorCode(exitCode, message.empty() ? "\nERROR: " + ending->text : message);
    }
    return exitCode;
}

} // namespace

namespace {

// Every phone's process gets its whole command line, or none is started:
// a line cut short (Wine) would lose arguments, one refused (Windows) the
// phone.
void refuseLongCommandLines(const RunOptions& options, const std::vector<std::string>& arguments) {
    const std::size_t program = ChildProcess::thisProgramPathLength();
    for (std::size_t i = 0; i < options.phoneConnections.size(); ++i) {
        const std::size_t length =
            phoneCommandLineLength(program, arguments, options.phoneConnections[i]);
        if (length > kMaxCommandLineLength)
            throw ErrorCode(kStationProblem, "\nERROR: The command line of phone " +
                                                 std::to_string(i + 1) + "'s process would be " +
                                                 std::to_string(length) +
                                                 " characters long: a process takes at most " +
                                                 std::to_string(kMaxCommandLineLength) +
                                                 ". Shorten the paths and values given.");
    }
}

} // namespace

int runStation(const std::string& version, const std::string& commandLine,
               const RunOptions& options, const std::vector<std::string>& arguments,
               std::vector<PhoneClaim> claims) {
    refuseLongCommandLines(options, arguments);
    Station station(version, commandLine, options, arguments, std::move(claims));
    return station.run();
}

} // namespace quarn
