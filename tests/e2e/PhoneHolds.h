#pragma once

// A station's phones each held in one call of the stand-in, so that a test
// knows what every phone is doing before it lets them go on. The phones of a
// station start together, but on a busy machine Wine may bring one of them
// up seconds after the others, which could meanwhile do the whole batch:
// holding each phone's first package until all of them are in it gives
// every phone a package, however late it came.

#include "QuarnRun.h"

#include <string>

namespace quarn::e2e {

class PhoneHolds {
  public:
    // Holds `call` ("IFlasher.Flash.1": the first flash) of phones 1 to
    // `phones` (DEVICE_INDEX:N), each with a file of its own in `folder`.
    PhoneHolds(const TempDir& folder, int phones, std::string call);

    // The stand-in's profile lines of the holds.
    std::string profile() const;
    // The held call's file of the phone: there while the call is held.
    std::string file(int phone) const;
    // Waits until every phone is in its held call; false when one is not in time.
    bool waitForAll() const;
    bool waitFor(int phone) const;
    void release(int phone) const;
    void releaseAll() const;

  private:
    const TempDir& folder_;
    int phones_;
    std::string call_;
};

} // namespace quarn::e2e
