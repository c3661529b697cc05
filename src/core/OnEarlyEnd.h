#pragma once

#include <exception>
#include <utility>

namespace quarn {

// Runs an action when its scope is left by an exception before dismiss() was
// called, that is when the run (or a step) ends early by a failure. The action
// must not throw: whatever it raises is dropped, so the failure that ends the
// run is the one reported.
template <class Action>
class OnEarlyEnd {
  public:
    explicit OnEarlyEnd(Action action)
        : action_(std::move(action)), exceptionsAtStart_(std::uncaught_exceptions()) {}
    ~OnEarlyEnd() {
        if (dismissed_ || std::uncaught_exceptions() <= exceptionsAtStart_)
            return;
        try {
            action_();
        } catch (...) {
        }
    }
    OnEarlyEnd(const OnEarlyEnd&) = delete;
    OnEarlyEnd& operator=(const OnEarlyEnd&) = delete;

    // The guarded part is over: later failures no longer run the action.
    void dismiss() { dismissed_ = true; }

  private:
    Action action_;
    int exceptionsAtStart_;
    bool dismissed_ = false;
};

} // namespace quarn
