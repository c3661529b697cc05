#pragma once

#include <string>

namespace quarn {

// The folder of the installed Product API, from the registry value "InstPath",
// with a final "\". Raises ErrorCode 12 when the key or value is missing,
// unreadable or empty.
std::string productApiFolderFromRegistry();

} // namespace quarn
