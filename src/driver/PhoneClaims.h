#pragma once

// The claims of a run on its phones, taken before anything touches a phone.

#include "core/RunOptions.h"
#include "platform/PhoneClaim.h"

#include <vector>

namespace quarn {

// Claims the run's phone, or every phone of a station (in the order of its
// list), for as long as the claims live. -check claims none. Raises
// ErrorCode kPhoneInUse naming every phone that another quarn holds or that
// cannot be claimed; then nothing is claimed.
std::vector<PhoneClaim> claimPhones(const RunOptions& options);

} // namespace quarn
