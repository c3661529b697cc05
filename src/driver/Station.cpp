#include "driver/Station.h"

#include "core/ChildCommandLine.h"
#include "core/ErrorCode.h"
#include "core/HexCode.h"
#include "core/FailedList.h"
#include "core/LogNaming.h"
#include "core/PhoneChangeSet.h"
#include "core/RunReport.h"
#include "core/RunSummaryText.h"
#include "core/StationMessage.h"
#include "core/StationQueue.h"
#include "core/TextCase.h"
#include "core/SprName.h"
#include "core/StationScreen.h"
#include "driver/FailureReport.h"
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

// A line from a process of the station's; none once the process has ended.
struct Event {
    std::size_t phone;
    bool putBack = false; // from the process that puts the phone back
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

// A process that the station started with its pipe: a phone's own process,
// or the one that puts the phone back after it. Its reader thread waits until
// the process has opened the pipe, reads every line, and once the pipe has
// broken waits for the process's end, so that the station's loop never
// waits on one process.
struct StationProcess {
    std::unique_ptr<ChildProcess> process;
    std::unique_ptr<StationPipe> pipe;
    std::thread reader;
    std::atomic<bool> readerDone{false};
    std::atomic<bool> connected{false}; // it opened its pipe
    bool ended = false;                 // its end was taken in
    Clock::time_point lastHeard;
    std::optional<std::string> endedBecause; // the station ended it

    bool running() const { return process && !ended; }
    void terminate() { process->terminate(static_cast<UINT>(kStationProblem)); }
    // Ends the reader when the station ends first (the console closing):
    // its read or wait is cancelled (again, should it start after a cancel).
    ~StationProcess() {
        if (!reader.joinable())
            return;
        while (!readerDone) {
            pipe->cancelRead();
            std::this_thread::sleep_for(10ms);
        }
        reader.join();
    }
};

// A package that the station fails itself (its phone's process ended or was
// ended): its record waits until the phone is put back.
struct FailedByStation {
    std::size_t position = 0;
    ReportFailure failure;
    Clock::time_point start;
};

struct Phone {
    std::size_t number = 0; // 1-based, the line of the list
    std::string connection;
    StationProcess worker;                   // the phone's own process
    std::unique_ptr<StationProcess> putBack; // the process that puts the phone back
    std::string logFile;
    // Held for the station's run: a phone that leaves early keeps its log,
    // whose number a phone started after it would take otherwise.
    LogNumberClaim logClaim; // the phone's log, claimed and held by the station
    bool saidBye = false;    // it ended in order
    Clock::time_point byeAt;
    bool gone = false;    // its process and the put-back after it are done with
    bool hasLeft = false; // taken out by a failure
    Clock::time_point packageStart;
    // What the phone process told it had changed on the phone and not undone.
    PhoneChangeSet changes;
    // Its process ended while it had changed the phone: what it left, what
    // was asked of the put-back, what is still left, and why.
    std::optional<PutBackReport> putBackReport;
    bool putBackSaidBye = false;
    std::optional<FailedByStation> failedPackage;
    // What the phone answered with once connected ("RM-1234 004401ABCDEF012"),
    // and the SPR file name it makes, by which phones are compared.
    std::string identity;
    std::string identityKey;
};

// How long a phone process may take to end after it said its run ended.
constexpr auto kEndAfterBye = 15s;

// After the second press, and at the third.
constexpr const char* kStationStopsAtOnceNotice =
    "Each phone stops when its Product API call under way returns; a third press ends the phone "
    "processes at once, and the station puts their phones back.";
constexpr const char* kStationEndsProcessesNotice =
    "Stop requested a third time: the station ends the phone processes and puts their phones back.";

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
    int run();

  private:
    void begin();
    // Starts the phone's process with its pipe, and the reader of its pipe;
    // the phones start together.
    void launchPhone(Phone& phone);
    void startReader(Phone& phone, StationProcess& process, bool putBack);
    void pump(std::chrono::milliseconds wait);
    void handle(Phone& phone, const StationMessage& message);
    void handlePutBack(Phone& phone, const StationMessage& message);
    // Why the phone is taken out: it answered as an earlier phone did; empty
    // when it did not.
    std::string identityTakenOut(Phone& phone, const StationMessage& identity);
    void processEnded(Phone& phone);
    // The phone's process ended, leaving changes: another process puts the
    // phone back; then the phone is done with.
    void startPutBack(Phone& phone);
    void putBackEnded(Phone& phone);
    void phoneDone(Phone& phone);
    void leave(Phone& phone, ReportFailure failure);
    void checkStops();
    void checkSilence();
    void sendAll(StationMessageKind kind, const std::string& text);
    void send(Phone& phone, const StationMessage& message);
    void sendStops(Phone& phone);
    bool allGone() const;
    std::size_t index(const Phone& phone) const { return phone.number - 1; }
    std::string name(const Phone& phone) const {
        return "Phone " + std::to_string(phone.number) + " " + shownConnection(phone.connection);
    }
    void show(Phone& phone, const std::string& text, WORD colour = kNormalColour);
    void logAndShow(Phone& phone, const std::string& text, WORD colour = kNormalColour);
    PhoneState stateOf(const Phone& phone) const;
    // What the summary says of a phone that was put back; empty for none.
    std::string putBackLine(const Phone& phone) const;
    int finish();
    void writeReport(const std::string& line, bool isRunStart = false);
    // A phone's variant record, with the phone named in it, into the report
    // and the page.
    void writeVariantRecord(const Phone& phone, const std::string& line);
    // A record into the run's page (-ph), which is written anew.
    void writePage(const std::string& line);
    // The record and CSV row of a package that the station failed itself.
    void writeFailedPackage(Phone& phone);
    std::string runStartLine(bool replaced) const;

    std::string version_;
    std::string commandLine_;
    RunOptions options_;
    std::vector<std::string> arguments_;
    // Each phone's claim (in the phones' order), lent to its process and to
    // the process that puts the phone back.
    std::vector<PhoneClaim> claims_;
    StationQueue queue_;
    // Before phones_: the readers of the phones' processes push to it until
    // they have ended.
    EventQueue events_;
    std::deque<Phone> phones_;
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
    bool processesEnded_ = false; // the operator's third press ended them
    std::optional<Clock::time_point> endingDeadline_;
    std::optional<ReportFailure> abortFailure_; // the first failure under -a
    std::optional<ReportFailure> lastLeave_;    // the failure of the last phone that left
};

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

    std::vector<std::string> connections;
    for (const Phone& phone : phones_)
        connections.push_back(shownConnection(phone.connection));
    console_ = std::make_unique<StationConsole>(log_, std::move(connections));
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
    phone.worker.lastHeard = Clock::now();
    const std::string pipeName =
        "\\\\.\\pipe\\quarn-station-" + std::to_string(GetCurrentProcessId()) + "-" +
        std::to_string(phone.number) + "-" + std::to_string(GetTickCount64());
    phone.worker.pipe = StationPipe::create(pipeName);
    if (phone.worker.pipe) {
        const StationLinkArgument link{pipeName, phone.number, run_.runId, phone.logClaim.number};
        // The phone's claim goes with its process, and outlives the station
        // while the process runs.
        const PhoneClaim::Lent lent = claims_[index(phone)].lentToNextProcess();
        phone.worker.process = ChildProcess::startThisProgram(
            joinCommandLine(phoneProcessArguments(arguments_, phone.connection, link)));
    }
    if (!phone.worker.process) {
        leave(phone, {static_cast<std::uint32_t>(kStationProblem),
                      std::string("The phone process failed: ") +
                          (phone.worker.pipe ? "its process could not be started"
                                             : "its pipe could not be made") +
                          "."});
        phoneDone(phone);
        return;
    }
    startReader(phone, phone.worker, false);
}

void Station::startReader(Phone& phone, StationProcess& process, bool putBack) {
    const std::size_t at = index(phone);
    process.reader = std::thread([this, &process, at, putBack] {
        // Whenever the process ended, what it wrote before is read: also
        // what it wrote and closed before the station waited for it.
        if (process.pipe->waitForPeer(process.process->handle(), INFINITE)) {
            process.connected = true;
            while (std::optional<std::string> line = process.pipe->readLine())
                events_.push({at, putBack, std::move(line)});
            // The pipe breaks as the process ends: its exit code follows.
            if (!process.process->waitForEnd(5000))
                process.terminate();
            process.process->waitForEnd(5000);
        }
        events_.push({at, putBack, std::nullopt});
        process.readerDone = true;
    });
}

void Station::send(Phone& phone, const StationMessage& message) {
    if (phone.worker.running() && phone.worker.connected)
        phone.worker.pipe->writeLine(stationMessageLine(message));
}

void Station::sendAll(StationMessageKind kind, const std::string& text) {
    StationMessage message{kind};
    message.text = text;
    for (Phone& phone : phones_)
        send(phone, message);
}

// A phone that connects after a stop was asked for hears of it at once.
void Station::sendStops(Phone& phone) {
    if (!stop_)
        return;
    StationMessage stop{StationMessageKind::stop};
    stop.text = stopSourceKey(stop_->source);
    send(phone, stop);
    if (stop_->atOnce) {
        stop.kind = StationMessageKind::stopAtOnce;
        send(phone, stop);
    }
}

void Station::show(Phone& phone, const std::string& text, WORD colour) {
    console_->show(index(phone), text, colour);
    console_->setState(index(phone), stateOf(phone));
}

void Station::logAndShow(Phone& phone, const std::string& text, WORD colour) {
    if (colour == kNormalColour)
        log_.writeLine(name(phone) + " : " + text);
    show(phone, text, colour);
}

PhoneState Station::stateOf(const Phone& phone) const {
    if (phone.putBack && !phone.gone)
        return PhoneState::busy;
    if (phone.hasLeft)
        return PhoneState::left;
    if (queue_.packageOf(index(phone)))
        return PhoneState::busy;
    if (phone.gone || phone.saidBye)
        return PhoneState::ended;
    if (phone.logFile.empty() || !phone.worker.connected)
        return PhoneState::starting;
    return PhoneState::idle;
}

void Station::pump(std::chrono::milliseconds wait) {
    if (std::optional<Event> event = events_.pop(wait)) {
        Phone& phone = phones_[event->phone];
        StationProcess& from = event->putBack ? *phone.putBack : phone.worker;
        if (!event->line) {
            if (event->putBack)
                putBackEnded(phone);
            else
                processEnded(phone);
        } else {
            from.lastHeard = Clock::now();
            const std::optional<StationMessage> message = parseStationMessage(*event->line);
            if (!message)
                log_.writeLine(name(phone) + " : not understood: " + *event->line);
            else if (event->putBack)
                handlePutBack(phone, *message);
            else
                handle(phone, *message);
        }
    }
    checkStops();
    checkSilence();
}

void Station::handle(Phone& phone, const StationMessage& m) {
    const std::size_t count = options_.variantPackages.size();
    switch (m.kind) {
    case StationMessageKind::hello:
        phone.logFile = m.text;
        log_.writeLine(name(phone) + " : log file " + m.text);
        show(phone, "log file " + m.text);
        sendStops(phone);
        break;
    case StationMessageKind::ask:
        if (const std::optional<std::size_t> position = queue_.take(index(phone))) {
            phone.packageStart = Clock::now();
            StationMessage package{StationMessageKind::package};
            package.path = options_.variantPackages[*position];
            package.position = *position + 1;
            package.count = count;
            package.last = *position + 1 == count;
            send(phone, package);
        } else {
            send(phone, StationMessage{StationMessageKind::none});
        }
        console_->setState(index(phone), stateOf(phone));
        break;
    case StationMessageKind::status:
        show(phone, m.text, colourOf(m.colour));
        break;
    case StationMessageKind::variant: {
        const std::optional<std::size_t> running = queue_.packageOf(index(phone));
        if (!running || *running + 1 != m.position) {
            log_.writeLine(name(phone) +
                           " : result of a package it does not run: " + std::to_string(m.position));
            break;
        }
        queue_.end(index(phone), m.succeeded);
        console_->setState(index(phone), m.succeeded ? PhoneState::idle : PhoneState::failed);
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
    case StationMessageKind::changes:
        phone.changes = m.changes;
        break;
    case StationMessageKind::warning:
        // On a line of its own, above the phones' lines, where it stays.
        console_->notice(name(phone) + " : " + m.text, kNormalColour);
        break;
    case StationMessageKind::call:
        if (stop_ && stop_->atOnce)
            logAndShow(phone, m.text.empty() ? "stopping"
                                             : "stopping: waiting for " + m.text + " to return");
        break;
    case StationMessageKind::left:
        leave(phone, {m.code.value_or(kGeneralError), m.text});
        break;
    case StationMessageKind::bye:
        phone.saidBye = true;
        phone.byeAt = Clock::now();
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

void Station::processEnded(Phone& phone) {
    StationProcess& worker = phone.worker;
    worker.ended = true;
    if (worker.reader.joinable())
        worker.reader.join();
    if (!worker.connected) {
        const std::string why = worker.endedBecause
                                    ? "its process did not connect within " +
                                          std::to_string(options_.hangLimitSeconds) + " s"
                                    : "its process ended before it connected";
        leave(phone, {static_cast<std::uint32_t>(kStationProblem),
                      "The phone process failed: " + why + "."});
    } else {
        const DWORD code = worker.process->exitCode().value_or(0);
        const std::string exitCode = code < 0x10000 ? std::to_string(code) : hexCode8(code);
        if (!phone.saidBye)
            leave(phone,
                  {static_cast<std::uint32_t>(kStationProblem),
                   worker.endedBecause.value_or("The phone process ended unexpectedly, exit code " +
                                                exitCode + ".")});
        log_.writeLine(name(phone) + " : phone process ended, exit code " + exitCode + ".");
    }
    // A process that did not end in order may have left the phone changed.
    if (!phone.saidBye && !phone.changes.empty())
        startPutBack(phone);
    else
        phoneDone(phone);
}

void Station::startPutBack(Phone& phone) {
    PutBackReport report;
    report.changes = phone.changes;
    report.left = phone.changes.undoable();
    phone.putBackReport = report;
    if (report.left.empty()) {
        // A flash session and sharing end with their process: nothing to do.
        log_.writeLine(name(phone) + " : its process ended with " +
                       phoneChangesText(phone.changes) + ", which ended with it.");
        phoneDone(phone);
        return;
    }
    logAndShow(phone, "putting the phone back: " + phoneChangesText(report.left));
    auto putBack = std::make_unique<StationProcess>();
    putBack->lastHeard = Clock::now();
    const std::string pipeName =
        "\\\\.\\pipe\\quarn-putback-" + std::to_string(GetCurrentProcessId()) + "-" +
        std::to_string(phone.number) + "-" + std::to_string(GetTickCount64());
    putBack->pipe = StationPipe::create(pipeName);
    if (putBack->pipe) {
        PutBackOrder order{pipeName,
                           report.left,
                           phone.connection,
                           phone.logFile,
                           options_.productApiPath,
                           options_.onlineTimeoutMs};
        const PhoneClaim::Lent lent = claims_[index(phone)].lentToNextProcess();
        putBack->process = ChildProcess::startThisProgram(
            joinCommandLine({kPutBackSwitch, putBackOrderText(order)}));
    }
    if (!putBack->process) {
        phone.putBackReport->errorText =
            "The process that puts the phone back could not be started.";
        putBackEnded(phone);
        return;
    }
    phone.putBack = std::move(putBack);
    startReader(phone, *phone.putBack, true);
}

void Station::handlePutBack(Phone& phone, const StationMessage& m) {
    PutBackReport& report = *phone.putBackReport;
    if (m.kind == StationMessageKind::changes) {
        report.left = m.changes.undoable();
    } else if (m.kind == StationMessageKind::bye) {
        phone.putBackSaidBye = true;
        if (!m.text.empty())
            report.errorText = m.text;
    }
}

void Station::putBackEnded(Phone& phone) {
    PutBackReport& report = *phone.putBackReport;
    if (phone.putBack) {
        StationProcess& putBack = *phone.putBack;
        putBack.ended = true;
        if (putBack.reader.joinable())
            putBack.reader.join();
        if (!phone.putBackSaidBye && !report.errorText)
            report.errorText = putBack.endedBecause.value_or(
                "The process that puts the phone back ended unexpectedly.");
    }
    report.putBack = report.changes.undoable().without(report.left);
    if (report.left.empty()) {
        logAndShow(phone, "put back: " + phoneChangesText(report.putBack), kSuccessColour);
    } else {
        logAndShow(phone,
                   "left on the phone: " + phoneChangesText(report.left) +
                       (report.errorText ? " (" + *report.errorText + ")" : std::string()),
                   kErrorColour);
    }
    phoneDone(phone);
}

void Station::phoneDone(Phone& phone) {
    phone.gone = true;
    writeFailedPackage(phone);
    console_->setState(index(phone), stateOf(phone));
}

void Station::leave(Phone& phone, ReportFailure failure) {
    if (phone.hasLeft)
        return;
    phone.hasLeft = true;
    // A package whose phone gave no result of its own: failed with the
    // reason; its record waits until the phone is put back.
    if (const std::optional<std::size_t> position = queue_.packageOf(index(phone))) {
        failedPaths_.push_back(options_.variantPackages[*position]);
        if (options_.abortOnFirstFailure && !abortFailure_)
            abortFailure_ = failure;
        phone.failedPackage = FailedByStation{*position, failure, phone.packageStart};
    }
    queue_.leave(index(phone), failure.text);
    show(phone, "left: " + failure.text, kErrorColour);
    lastLeave_ = std::move(failure);
}

void Station::writeFailedPackage(Phone& phone) {
    if (!phone.failedPackage)
        return;
    const FailedByStation failed = *phone.failedPackage;
    phone.failedPackage.reset();
    if (!report_ && !page_)
        return;
    VariantRecord record;
    record.time = reportTimeNow();
    record.package = options_.variantPackages[failed.position];
    record.position = failed.position + 1;
    record.count = options_.variantPackages.size();
    record.failure = failed.failure;
    record.durationMs = millisecondsSince(failed.start);
    record.putBack = phone.putBackReport;
    const RunReportLines lines(ansiToUtf8, run_);
    if (csv_)
        writeReport(lines.csvRow(record));
    writeVariantRecord(phone, lines.variant(record));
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
        if (!request.ending)
            console_->notice(kStationStopsAtOnceNotice, kNormalColour);
        sendAll(StationMessageKind::stopAtOnce, stopSourceKey(request.source));
    }
    // A third press: the phone processes still running are ended, and their
    // phones put back by the station.
    if (request.presses >= 3 && !request.ending && !processesEnded_) {
        processesEnded_ = true;
        console_->notice(kStationEndsProcessesNotice, kNormalColour);
        for (Phone& phone : phones_) {
            if (!phone.worker.running())
                continue;
            phone.worker.endedBecause = "The station ended the phone process at the operator's "
                                        "third press (" +
                                        stopSourceText(request.source) + ").";
            log_.writeLine(name(phone) + " : " + *phone.worker.endedBecause);
            phone.worker.terminate();
        }
    }
    // The system ends the process within seconds: the phones have a
    // moment to report, then the station records what it knows.
    if (request.ending && !endingDeadline_)
        endingDeadline_ = Clock::now() + 2s;
}

void Station::checkSilence() {
    const auto limit = std::chrono::seconds(options_.hangLimitSeconds);
    const std::string seconds = std::to_string(options_.hangLimitSeconds) + " s";
    for (Phone& phone : phones_) {
        StationProcess& worker = phone.worker;
        // A process that ended its run in order ends at once: one that is
        // still there after a while is ended (its pipe would keep the station
        // waiting for the hang limit).
        if (worker.running() && phone.saidBye && !worker.endedBecause &&
            Clock::now() - phone.byeAt >= kEndAfterBye) {
            worker.endedBecause = "The phone process did not end after its run.";
            log_.writeLine(name(phone) + " : " + *worker.endedBecause + " The station ended it.");
            worker.terminate();
        }
        if (worker.running() && !worker.endedBecause && Clock::now() - worker.lastHeard >= limit) {
            worker.endedBecause = "The phone process did not answer for " + seconds +
                                  " (-hang): the station ended it.";
            log_.writeLine(name(phone) + " : " + *worker.endedBecause);
            worker.terminate();
        }
        if (phone.putBack && phone.putBack->running() && !phone.putBack->endedBecause &&
            Clock::now() - phone.putBack->lastHeard >= limit) {
            phone.putBack->endedBecause =
                "The process that puts the phone back did not answer for " + seconds +
                " (-hang): the station ended it.";
            log_.writeLine(name(phone) + " : " + *phone.putBack->endedBecause);
            phone.putBack->terminate();
        }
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
    // All at once: the station claimed each phone's log number already. Each
    // connects while the loop runs, which sees a stop at once.
    for (Phone& phone : phones_)
        launchPhone(phone);
    while (!allGone() && !(endingDeadline_ && Clock::now() > *endingDeadline_))
        pump(100ms);
    return finish();
}

std::string Station::putBackLine(const Phone& phone) const {
    if (!phone.putBackReport || phone.putBackReport->changes.undoable().empty())
        return {};
    const PutBackReport& report = *phone.putBackReport;
    if (report.left.empty())
        return name(phone) +
               " : put back after its process ended: " + phoneChangesText(report.putBack) + ".";
    return name(phone) + " : left on the phone: " + phoneChangesText(report.left) +
           (report.errorText ? " (" + *report.errorText + ")" : std::string()) + ".";
}

int Station::finish() {
    console_->end();
    const std::size_t count = options_.variantPackages.size();
    // The station ended first (the system ends it): a package whose phone
    // never told its end, or whose record waits for a put-back, is
    // recorded with what is known.
    for (Phone& phone : phones_) {
        if (const std::optional<std::size_t> position = queue_.packageOf(index(phone))) {
            failedPaths_.push_back(options_.variantPackages[*position]);
            phone.failedPackage =
                FailedByStation{*position,
                                {static_cast<std::uint32_t>(kRunStopped), kStoppedPackageText},
                                phone.packageStart};
        }
        writeFailedPackage(phone);
    }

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
    // What was put back on a phone whose process ended, or is left on it.
    std::vector<RunEndRecord::PhoneLeftChanged> leftChanged;
    for (const Phone& phone : phones_) {
        const std::string line = putBackLine(phone);
        if (line.empty())
            continue;
        const bool left = !phone.putBackReport->left.empty();
        console_->notice(line, left ? kErrorColour : kNormalColour);
        if (left)
            leftChanged.push_back({phone.number, phone.connection, phone.putBackReport->left});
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
        record.phonesLeftChanged = std::move(leftChanged);
        const std::string line = RunReportLines(ansiToUtf8, run_).runEnd(record);
        if (!csv_)
            writeReport(line);
        writePage(line);
    }
    if (ending) {
        // A phone's HRESULT is no exit code of quarn's: it ends the run as
        // the failure it is.
        const std::optional<ExitCode> code = exitCodeOf(ending->code);
        if (!code)
            throw HresultFailure(ending->code, ending->text);
        if (exitCodeMessage(*code).empty())
            throw ErrorCode(*code, ending->text);
        throw ErrorCode(*code);
    }
    return exitCode;
}

// Every phone's process gets its whole command line, or none is started:
// a line cut short (Wine) would lose arguments, one refused (Windows) the
// phone.
void refuseLongCommandLines(const RunOptions& options, const std::vector<std::string>& arguments) {
    const std::size_t program = ChildProcess::thisProgramPathLength();
    for (std::size_t i = 0; i < options.phoneConnections.size(); ++i) {
        const std::size_t length =
            phoneCommandLineLength(program, arguments, options.phoneConnections[i]);
        if (length > kMaxCommandLineLength)
            throw ErrorCode(kStationProblem, "The command line of phone " + std::to_string(i + 1) +
                                                 "'s process would be " + std::to_string(length) +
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
