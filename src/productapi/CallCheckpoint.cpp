#include "productapi/CallCheckpoint.h"

namespace quarn {

namespace {
// Set and used by the main thread only: every Product API call is made there.
CallCheckpoint hook = nullptr;
} // namespace

void setCallCheckpoint(CallCheckpoint checkpoint) {
    hook = checkpoint;
}

void detail::afterCall() {
    if (hook)
        hook();
}

} // namespace quarn
