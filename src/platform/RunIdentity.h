#pragma once

// What names a run for the line's systems: a new UUID, the computer and the
// user that the process runs as.

#include <string>

namespace quarn {

// A new UUID from the system's generator, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"
// in lower case.
std::string newRunId();

// The computer's name and the process's user name in UTF-8 (they need not
// fit the code page); empty when the system does not give them.
std::string computerNameUtf8();
std::string userNameUtf8();

} // namespace quarn
