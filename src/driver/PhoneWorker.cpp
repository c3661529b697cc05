/*
 * Carries the talk between a phone's run and its station over one pipe, using two threads. The
 * run's thread sends requests and news, and waits in nextReply where it needs an answer. The
 * reader's thread queues the answers for it and passes stops straight to feedStop, so a stop gets
 * through while the run is busy. When reading ends, the reader marks the pipe broken, stops the
 * run at once and wakes a waiting request.
 */
#include "driver/PhoneWorker.h"

#include "core/RunStop.h"
#include "driver/FailureReport.h"
#include "platform/StopSignal.h"
#include "productapi/ApiCallName.h"

namespace quarn {

namespace {

using namespace std::chrono_literals;

constexpr auto kStatusInterval = 250ms;
constexpr std::int64_t kAliveIntervalMs = 1000;

// The stop's source as the station names it; Ctrl+C when it names none.
StopSource stopSourceNamed(const std::string& key) {
    // A key is recognised only if its source stands in this list; a new source left out would be
    // taken for Ctrl+C. stationGone is not listed because readMessages raises it itself.
    for (StopSource source : {StopSource::ctrlC, StopSource::ctrlBreak, StopSource::consoleClosed,
                              StopSource::logoff, StopSource::shutdown})
        if (stopSourceKey(source) == key)
            return source;
    return StopSource::ctrlC;
}

} // namespace

PhoneWorker::PhoneWorker(std::unique_ptr<StationPipe> pipe, StationLinkArgument link)
    : pipe_(std::move(pipe)), link_(std::move(link)) {
    // Started in the body, not in the initialiser list: readMessages uses members declared after
    // reader_, which must be constructed first.
    reader_ = std::thread([this] { readMessages(); });
}

PhoneWorker::~PhoneWorker() {
    // A cancel that comes before the reader's next read misses it: again
    // until the reader has ended.
    while (!readerDone_) {
        pipe_->cancelRead();
        std::this_thread::sleep_for(10ms);
    }
    // The thread must be joined before its members go; destroying a joinable std::thread would
    // terminate the process.
    reader_.join();
}

void PhoneWorker::send(const StationMessage& message) {
    pipe_->writeLine(stationMessageLine(message));
}

void PhoneWorker::readMessages() {
    while (const std::optional<std::string> line = pipe_->readLine()) {
        const std::optional<StationMessage> message = parseStationMessage(*line);
        // A line that does not parse is skipped and the reading goes on.
        if (!message)
            continue;
        switch (message->kind) {
        case StationMessageKind::package:
        case StationMessageKind::none:
        case StationMessageKind::identityChecked: {
            std::lock_guard<std::mutex> lock(mutex_);
            replies_.push_back(*message);
            replied_.notify_all();
            break;
        }
        case StationMessageKind::stop:
            feedStop(stopSourceNamed(message->text), false);
            break;
        case StationMessageKind::stopAtOnce: {
            feedStop(stopSourceNamed(message->text), true);
            // The station says which call it waits for: this one, and each
            // call of the stop's own after it.
            std::lock_guard<std::mutex> lock(callMutex_);
            // Set and told under one lock, so a call that starts at this moment is told exactly
            // once: here if callStarting stored it first, otherwise by callStarting, which then
            // finds the flag set.
            tellingCalls_ = true;
            tellCall();
            break;
        }
        default:
            break;
        }
    }
    // The station is gone (or the process ends): nothing more comes, and
    // the run stops at once.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!broken_) {
        broken_ = true;
        feedStop(StopSource::stationGone, true);
    }
    // broken_ is set before this, so a waiting nextReply finds its condition met and does not
    // sleep on.
    replied_.notify_all();
    readerDone_ = true;
}

void PhoneWorker::started(const std::string& logFile) {
    StationMessage hello{StationMessageKind::hello};
    hello.text = logFile;
    send(hello);
}

// Waits without a time limit. Replies are matched to requests by order alone, so each request must
// take its reply before the next one is sent.
std::optional<StationMessage> PhoneWorker::nextReply() {
    std::unique_lock<std::mutex> lock(mutex_);
    replied_.wait(lock, [this] { return broken_ || !replies_.empty(); });
    // Replies queued before the pipe broke are still handed out; nothing is returned only when the
    // queue is empty and the pipe broken.
    if (replies_.empty())
        return std::nullopt;
    StationMessage reply = replies_.front();
    replies_.pop_front();
    return reply;
}

std::string PhoneWorker::identityAnswered(const std::string& productType,
                                          const std::string& productId) {
    StationMessage identity{StationMessageKind::identity};
    identity.productType = productType;
    identity.productId = productId;
    send(identity);
    // A station that is gone takes out nothing: the run stops at once.
    const std::optional<StationMessage> reply = nextReply();
    // Any other kind of reply counts like none at all: the empty text, which takes the phone out
    // of nothing.
    return reply && reply->kind == StationMessageKind::identityChecked ? reply->text
                                                                       : std::string();
}

std::optional<HandedPackage> PhoneWorker::nextPackage() {
    send(StationMessage{StationMessageKind::ask});
    const std::optional<StationMessage> reply = nextReply();
    if (!reply || reply->kind != StationMessageKind::package)
        return std::nullopt;
    return HandedPackage{reply->path, reply->position, reply->count, reply->last};
}

void PhoneWorker::status(const std::string& text, StatusColour colour) {
    {
        std::lock_guard<std::mutex> lock(statusMutex_);
        const auto now = Clock::now();
        std::string step = statusStep(text);
        // Only a normal text of the same step is held back. With texts at 0, 100 and 260 ms, the
        // first and third are sent; the time runs from the last text sent, not from the one
        // dropped. A new step or another colour goes out at once.
        if (colour == StatusColour::normal && step == lastStep_ &&
            now - lastStatus_ < kStatusInterval)
            return;
        lastStep_ = std::move(step);
        lastStatus_ = now;
    }
    // Sent after statusMutex_ is released, so a slow pipe does not keep the lock held.
    StationMessage message{StationMessageKind::status};
    message.text = text;
    message.colour = colour;
    send(message);
}

void PhoneWorker::alive() {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
            .count();
    // The time moves on only when a sign is sent: after one at 5000 ms, a call at 5900 is dropped
    // and one at 6000 is sent.
    if (now - lastAliveMs_.load() < kAliveIntervalMs)
        return;
    lastAliveMs_ = now;
    send(StationMessage{StationMessageKind::alive});
}

void PhoneWorker::variantEnded(const VariantRecord& record, const std::string& line,
                               const std::string& csvRow) {
    StationMessage message{StationMessageKind::variant};
    message.position = record.position;
    message.succeeded = record.succeeded;
    // Without a failure, code and text keep the message's defaults.
    if (record.failure) {
        message.code = record.failure->code;
        message.text = record.failure->text;
    }
    message.record = line;
    message.csvRow = csvRow;
    send(message);
}

void PhoneWorker::callStarting(const ApiCall& call, const PhoneChangeSet& made) {
    // What the call may make is told before it starts; what it undoes only
    // once it has returned.
    if (const PhoneChangeSet told = told_.with(made); told != told_) {
        told_ = told;
        StationMessage message{StationMessageKind::changes};
        message.changes = told;
        send(message);
    }
    // The reader's thread reads call_ too, when a stop at once arrives.
    std::lock_guard<std::mutex> lock(callMutex_);
    call_ = call;
    if (tellingCalls_)
        tellCall();
}

void PhoneWorker::callReturned(const PhoneChangeSet& made) {
    {
        std::lock_guard<std::mutex> lock(callMutex_);
        call_.reset();
    }
    // Corrects what callStarting announced: a change that was told but not made, or that the call
    // undid, is dropped from the station's picture here.
    if (made != told_) {
        told_ = made;
        StationMessage message{StationMessageKind::changes};
        message.changes = made;
        send(message);
    }
}

void PhoneWorker::tellCall() {
    StationMessage message{StationMessageKind::call};
    // The text stays empty when no call is under way.
    if (call_)
        message.text = apiCallName(*call_);
    send(message);
}

void PhoneWorker::warning(const std::string& text) {
    StationMessage message{StationMessageKind::warning};
    message.text = text;
    send(message);
}

void PhoneWorker::bye(std::uint32_t code, const std::string& text) {
    StationMessage message{StationMessageKind::bye};
    message.code = code;
    message.text = text;
    send(message);
}

int PhoneWorker::runAndReport(const std::function<int()>& run,
                              const std::function<void(const std::string&)>& logLeaving) {
    int exitCode = 0;
    try {
        exitCode = run();
    } catch (...) {
        // Must run inside the handler, where current_exception still yields the failure.
        const ReportFailure failure = failureReport(std::current_exception(), FailureScope::run);
        logLeaving(failure.text);
        StationMessage left{StationMessageKind::left};
        left.code = failure.code;
        left.text = failure.text;
        send(left);
        // Sent without a text, since the `left` message before it already carried the reason.
        bye(failure.code);
        throw;
    }
    // The message's code is unsigned, so a negative exit code wraps: -1 is sent as 4294967295.
    bye(static_cast<std::uint32_t>(exitCode));
    return exitCode;
}

} // namespace quarn
