#pragma once

#include "core/ErrorCode.h"
#include "core/SimLockParsing.h"

namespace quarn {

// What keeps a parsed SIM lock record from being sent, apart from the IMEI
// that only a phone can confirm, in the order the SIM lock step judges it:
// 31 the checksum fails, 30 there is no program data, 26 the program data
// gives no bytes to send or (KALO+) more than its one message can carry.
// kSuccess when the record can be sent.
ExitCode simLockRecordProblem(const SimLockRecord& record);

// True when the KALO+ program data holds more bytes than its message carries.
bool simLockDataTooLarge(const SimLockRecord& record);

} // namespace quarn
