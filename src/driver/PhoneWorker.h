#pragma once

// The phone process of a station: its end of the station's pipe. The run
// asks it for packages and tells it what happened; a thread of its own reads
// what the station sends (packages, stops). A pipe that breaks (the station
// is gone) stops the run at once, and the phone is put back safe.

#include "core/StationMessage.h"
#include "platform/StationPipe.h"
#include "steps/StationLink.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace quarn {

class PhoneWorker : public StationLink {
  public:
    PhoneWorker(std::unique_ptr<StationPipe> pipe, StationLinkArgument link);
    ~PhoneWorker() override;
    PhoneWorker(const PhoneWorker&) = delete;
    PhoneWorker& operator=(const PhoneWorker&) = delete;

    const std::string& runId() const override { return link_.runId; }
    const std::string& logNumber() const override { return link_.logNumber; }
    void started(const std::string& logFile) override;
    std::string identityAnswered(const std::string& productType,
                                 const std::string& productId) override;
    std::optional<HandedPackage> nextPackage() override;
    void status(const std::string& text, StatusColour colour) override;
    void alive() override;
    void variantEnded(const VariantRecord& record, const std::string& line,
                      const std::string& csvRow) override;
    void callStarting(const ApiCall& call, const PhoneChangeSet& made) override;
    void callReturned(const PhoneChangeSet& made) override;
    void warning(const std::string& text) override;

    // The process ends: `code` is its exit code, `text` why it failed.
    void bye(std::uint32_t code, const std::string& text = {});

    // The phone process runs `run` (its whole run, returning the exit code)
    // and tells the station how it ended: a failure that ended the run as
    // `left`, then `bye` with the exit code. The failure is raised again,
    // after `logLeaving` has logged its text.
    int runAndReport(const std::function<int()>& run,
                     const std::function<void(const std::string&)>& logLeaving);

  private:
    void send(const StationMessage& message);
    void readMessages();
    // The station's next reply; none once the pipe is broken.
    std::optional<StationMessage> nextReply();

    using Clock = std::chrono::steady_clock;
    std::unique_ptr<StationPipe> pipe_;
    StationLinkArgument link_;
    std::mutex mutex_;
    std::condition_variable replied_;
    std::deque<StationMessage> replies_; // package, none or identityChecked, in order
    bool broken_ = false;
    std::thread reader_;
    std::atomic<bool> readerDone_{false};
    // Progress texts are many: one every quarter second, unless the step changes.
    std::mutex statusMutex_;
    std::string lastStep_;
    Clock::time_point lastStatus_{};
    std::atomic<std::int64_t> lastAliveMs_{0};
    // What the station was told the phone holds (the run's thread only).
    PhoneChangeSet told_;
    // The call under way; after a stop at once each call is told as it starts.
    std::mutex callMutex_;
    std::optional<ApiCall> call_;
    bool tellingCalls_ = false;
    void tellCall(); // with callMutex_ held
};

} // namespace quarn
