#pragma once

#include "productapi/CallCheckpoint.h"
#include "steps/Stopping.h"

#include <functional>

namespace quarn {

class VariantScreen;

// Where one run may be stopped on the operator's request: after every Product
// API call of its thread (installed there as its call checkpoint), between
// packages and in its waits. It keeps the run's stop state.
class StopPoint final : public CallCheckpoint {
  public:
    explicit StopPoint(VariantScreen& screen) : screen_(screen) {}
    StopPoint(const StopPoint&) = delete;
    StopPoint& operator=(const StopPoint&) = delete;

    StopState& state() { return state_; }
    // Whether the operator asked the run to stop.
    bool stopAsked() const { return state_.stop.has_value(); }
    // Shows and logs a new request to stop; raises RunStopped when the run is
    // to stop at once.
    void checkForStop();
    // The power-down pause, ended early by a stop at once.
    void pauseUnlessStopped(unsigned long milliseconds);

    void beforeCall(const ApiCall& call) override {
        if (callStarting_)
            callStarting_(call);
    }
    void afterCall() override {
        if (callReturned_)
            callReturned_();
        checkForStop();
    }

    // Called at every stop point, also while a pause lasts: a station's
    // phone tells its station that it is alive.
    void setSignOfLife(std::function<void()> alive) { alive_ = std::move(alive); }
    // Called as each Product API call of the run starts and as it returns:
    // a station's phone tells its station what the phone holds and which
    // call is under way.
    void watchCalls(std::function<void(const ApiCall&)> starting, std::function<void()> returned) {
        callStarting_ = std::move(starting);
        callReturned_ = std::move(returned);
    }

  private:
    VariantScreen& screen_;
    StopState state_;
    std::function<void()> alive_;
    std::function<void(const ApiCall&)> callStarting_;
    std::function<void()> callReturned_;
};

} // namespace quarn
