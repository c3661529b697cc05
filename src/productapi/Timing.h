#pragma once

// Hooks of the benchmark's timing build (bench/, target quarn_timing): each
// marks a section of work whose time is counted under its part; sections may
// nest, and each counts only its own time. quarn.exe and the timing build
// link the same code: the timing build installs a recorder before main runs,
// quarn.exe never does, and then a hook costs one test of a pointer.

#include <guiddef.h>

namespace quarn::timing {

enum class Part { productApi, console, log };

// What counts the sections. `iid` is the interface of a Product API call,
// null for the other parts.
class Recorder {
  public:
    virtual void enter(Part part, const IID* iid) = 0;
    virtual void leave() = 0;

  protected:
    ~Recorder() = default;
};

// The recorder of this process, or null (every run but the benchmark's).
// Set once, before main, by the timing build.
extern Recorder* recorder;

class Section {
  public:
    explicit Section(Part part) : recorder_(recorder) {
        if (recorder_)
            recorder_->enter(part, nullptr);
    }
    // A Product API call through the interface `iid`.
    explicit Section(const IID& iid) : recorder_(recorder) {
        if (recorder_)
            recorder_->enter(Part::productApi, &iid);
    }
    ~Section() {
        if (recorder_)
            recorder_->leave();
    }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

  private:
    Recorder* recorder_;
};

} // namespace quarn::timing

#define QUARN_TIMED(part) const ::quarn::timing::Section timedSection(::quarn::timing::Part::part)
#define QUARN_TIMED_CALL(iid) const ::quarn::timing::Section timedSection(iid)
