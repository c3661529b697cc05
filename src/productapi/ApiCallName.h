#pragma once

// The name of a Product API call as the Product API's declarations give it:
// "IFlasher.Flash", "IProductMode.WaitForOnline".

#include "productapi/CallCheckpoint.h"

#include <string>

namespace quarn {

// Empty for a call that the declarations do not know.
std::string apiCallName(const ApiCall& call);

} // namespace quarn
