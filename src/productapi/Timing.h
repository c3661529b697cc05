#pragma once

// Hooks of the benchmark's timing build (bench/, target quarn_timing): each
// marks a section of work whose time is counted under its part; sections may
// nest, and each counts only its own time. In every other build the hooks are
// empty and cost nothing.
#ifdef QUARN_TIMING

#include <windows.h>

namespace quarn::timing {

enum class Part { productApi, console, log };

class Section {
  public:
    explicit Section(Part part);
    // A Product API call through the interface `iid`.
    explicit Section(const IID& iid);
    ~Section();
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
};

} // namespace quarn::timing

#define QUARN_TIMED(part) const ::quarn::timing::Section timedSection(::quarn::timing::Part::part)
#define QUARN_TIMED_CALL(iid) const ::quarn::timing::Section timedSection(iid)

#else

#define QUARN_TIMED(part) static_cast<void>(0)
#define QUARN_TIMED_CALL(iid) static_cast<void>(0)

#endif
