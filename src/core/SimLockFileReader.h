#pragma once

// Reading a SIM lock data file into the text that is parsed: the plain form
// line by line, or the enciphered "REBUILD DATA" form through enclibDecrypt.

#include "core/PrivateKeySetting.h"

#include <functional>
#include <string>

namespace quarn {

// The log line of an enciphered file that the configured key does not open.
inline constexpr const char* simLockDecryptFailure =
    "SIM lock data file could not be deciphered with the configured private key.";

using SimLockLogLine = std::function<void(const std::string&)>;
using PrivateKeySource = std::function<const PrivateKeySetting&()>;

// The text of the file at path (ANSI path): every line (ended by LF or CR LF,
// of any length) followed by one LF, or the deciphered text of the enciphered
// form. Never fails: an unreadable file, or an enciphered one that does not
// decipher, gives an empty text. privateKey is asked only for an enciphered
// file with a payload; when it has no key, or the key does not decipher the
// file, logLine gets one line saying why.
std::string readSimLockDataText(const std::string& path, const PrivateKeySource& privateKey,
                                const SimLockLogLine& logLine);

// True when the file's first line is "REBUILD DATA": the enciphered form.
bool isEncipheredSimLockFile(const std::string& path);

// The same, from the file's content.
std::string simLockDataTextOf(const std::string& content, const PrivateKeySource& privateKey,
                              const SimLockLogLine& logLine);

} // namespace quarn
