#pragma once

// A point after every Product API call that returned successfully, where the
// run may be stopped: the checkpoint may raise. Results are already owned by
// then, so nothing leaks when it does.

namespace quarn {

// What a run does after each of its Product API calls.
class CallCheckpoint {
  public:
    virtual void afterCall() = 0;

  protected:
    ~CallCheckpoint() = default;
};

// Installs a checkpoint for the Product API calls of the thread that makes
// this object, while it lives; the checkpoint before it comes back after.
// Each thread has its own: a run's calls reach only its own checkpoint.
class CallCheckpointScope {
  public:
    explicit CallCheckpointScope(CallCheckpoint& checkpoint);
    ~CallCheckpointScope();
    CallCheckpointScope(const CallCheckpointScope&) = delete;
    CallCheckpointScope& operator=(const CallCheckpointScope&) = delete;

  private:
    CallCheckpoint* previous_;
};

namespace detail {
void afterCall();
} // namespace detail

} // namespace quarn
