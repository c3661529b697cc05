#pragma once

// The batch of a station with several phones: packages are handed out one at
// a time in batch order to whichever phone asks next, so that a slow or
// failing phone never holds packages that another could do. Positions, not
// paths: a batch may name the same package twice.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class StationQueue {
  public:
    enum class State { waiting, running, succeeded, failed };

    StationQueue(std::size_t packageCount, std::size_t phoneCount, bool abortOnFirstFailure);

    // The next package for `phone`: none when the phone has left or runs a
    // package, the batch was stopped, or nothing waits.
    std::optional<std::size_t> take(std::size_t phone);
    // The phone's package has ended. A failure with abort on first failure
    // hands out nothing more; the packages under way on other phones end.
    void end(std::size_t phone, bool succeeded);
    // The phone takes no more packages; the one it runs fails with `reason`.
    void leave(std::size_t phone, std::string reason);
    // The operator stopped the batch: nothing more is handed out.
    void stop() { handingOut_ = false; }

    // True once no package runs and none will be handed out.
    bool over() const;
    bool stopped() const { return !handingOut_; }

    State state(std::size_t position) const { return states_[position]; }
    // The phone that ran the package; none when it was never handed out.
    std::optional<std::size_t> phoneOf(std::size_t position) const { return phoneOf_[position]; }
    std::optional<std::size_t> packageOf(std::size_t phone) const { return phones_[phone].package; }
    bool hasLeft(std::size_t phone) const { return phones_[phone].left; }
    const std::string& leaveReason(std::size_t phone) const { return phones_[phone].leaveReason; }

    // One flag per package in batch order: true for the succeeded ones (the
    // resume list is every other package).
    std::vector<bool> succeeded() const;
    std::size_t count(State state) const;

  private:
    struct Phone {
        std::optional<std::size_t> package;
        bool left = false;
        std::string leaveReason;
    };
    std::vector<State> states_;
    std::vector<std::optional<std::size_t>> phoneOf_;
    std::vector<Phone> phones_;
    std::size_t nextWaiting_ = 0;
    bool abortOnFirstFailure_;
    bool handingOut_ = true;
};

} // namespace quarn
