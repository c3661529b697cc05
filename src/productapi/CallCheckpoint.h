#pragma once

// A point after every Product API call that returned successfully, where the
// run may be stopped: the checkpoint may raise. Results are already owned by
// then, so nothing leaks when it does. The checkpoint also hears of each
// call as it starts (it must not raise there).

#include <guiddef.h>

#include <cstddef>

namespace quarn {

// A Product API call: the interface and the method's place in its table of
// methods (productapi/ApiCallName gives it its name).
struct ApiCall {
    const IID* iid = nullptr;
    std::size_t slot = 0;
};

// What a run does before and after each of its Product API calls.
class CallCheckpoint {
  public:
    virtual void beforeCall(const ApiCall& /*call*/) {}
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
void beforeCall(const ApiCall& call);
void afterCall();
} // namespace detail

} // namespace quarn
