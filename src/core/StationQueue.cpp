/*
 * Hands out packages through one index that only moves forward, so no position is given out twice.
 * take() marks a package as running and ties it to its phone; end() or leave() settles it. A
 * failure through either can stop the handing out for the whole batch, which over() then takes
 * into account.
 */
#include "core/StationQueue.h"

#include <algorithm>

namespace quarn {

StationQueue::StationQueue(std::size_t packageCount, std::size_t phoneCount,
                           bool abortOnFirstFailure)
    : states_(packageCount, State::waiting), phoneOf_(packageCount), phones_(phoneCount),
      abortOnFirstFailure_(abortOnFirstFailure) {}

std::optional<std::size_t> StationQueue::take(std::size_t phone) {
    Phone& p = phones_.at(phone);
    if (p.left || p.package || !handingOut_ || nextWaiting_ == states_.size())
        return std::nullopt;
    const std::size_t position = nextWaiting_++;
    states_[position] = State::running;
    phoneOf_[position] = phone;
    p.package = position;
    return position;
}

void StationQueue::end(std::size_t phone, bool succeeded) {
    Phone& p = phones_.at(phone);
    // Nothing changes for a phone without a package, so leave() can call this for an idle phone
    // without recording a failure or triggering the abort.
    if (!p.package)
        return;
    states_[*p.package] = succeeded ? State::succeeded : State::failed;
    p.package.reset();
    if (!succeeded && abortOnFirstFailure_)
        handingOut_ = false;
}

void StationQueue::leave(std::size_t phone, std::string reason) {
    Phone& p = phones_.at(phone);
    if (p.left)
        return;
    end(phone, false);
    p.left = true;
    p.leaveReason = std::move(reason);
}

bool StationQueue::over() const {
    // Packages under way come first, since they still have to end after a stop. Once every phone
    // has left, the batch is over even while packages wait; an empty batch is over at once.
    const bool anyRunning = std::any_of(phones_.begin(), phones_.end(),
                                        [](const Phone& p) { return p.package.has_value(); });
    if (anyRunning)
        return false;
    const bool anyPhone =
        std::any_of(phones_.begin(), phones_.end(), [](const Phone& p) { return !p.left; });
    return !handingOut_ || !anyPhone || nextWaiting_ == states_.size();
}

std::vector<bool> StationQueue::succeeded() const {
    std::vector<bool> flags(states_.size());
    std::transform(states_.begin(), states_.end(), flags.begin(),
                   [](State s) { return s == State::succeeded; });
    return flags;
}

std::size_t StationQueue::count(State state) const {
    return static_cast<std::size_t>(std::count(states_.begin(), states_.end(), state));
}

} // namespace quarn
