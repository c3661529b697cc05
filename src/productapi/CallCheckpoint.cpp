#include "productapi/CallCheckpoint.h"

namespace quarn {

namespace {
// The checkpoint of the run whose calls this thread makes, if any.
thread_local CallCheckpoint* installed = nullptr;
} // namespace

CallCheckpointScope::CallCheckpointScope(CallCheckpoint& checkpoint) : previous_(installed) {
    installed = &checkpoint;
}

CallCheckpointScope::~CallCheckpointScope() {
    installed = previous_;
}

void detail::beforeCall(const ApiCall& call) {
    if (installed)
        installed->beforeCall(call);
}

void detail::afterCall() {
    if (installed)
        installed->afterCall();
}

} // namespace quarn
