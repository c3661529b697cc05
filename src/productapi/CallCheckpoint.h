#pragma once

// A point after every Product API call that returned successfully, where the
// run may be stopped: the caller's hook may raise. Results are already owned
// by then, so nothing leaks when it does.

namespace quarn {

using CallCheckpoint = void (*)();

// Sets the hook (nullptr: none).
void setCallCheckpoint(CallCheckpoint checkpoint);

namespace detail {
void afterCall();
} // namespace detail

} // namespace quarn
