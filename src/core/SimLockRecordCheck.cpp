#include "core/SimLockRecordCheck.h"

#include "core/ErrorCode.h"
#include "core/SimLockChecksum.h"
#include "core/SimLockHex.h"
#include "core/SimLockMessages.h"

namespace quarn {

ExitCode simLockRecordProblem(const SimLockRecord& record) {
    const SimLockFields& f = record.fields;
    if (simLockChecksum(f, record.kaloPlus) != (record.checksum & 0xFFFF))
        return kSimLockChecksumFailed;
    if (f.progData.empty())
        return kSimLockDataEmpty;
    const bool hasData = record.kaloPlus != 0 ? !hexToBytes(f.progData).empty()
                                              : !splitKaloProgData(f.progData).data.empty();
    return hasData && !simLockDataTooLarge(record) ? kSuccess : kSimLockNoData;
}

bool simLockDataTooLarge(const SimLockRecord& record) {
    // Two hexadecimal characters a byte; a last odd one is dropped.
    return record.kaloPlus != 0 && record.fields.progData.size() / 2 > kaloPlusMaxDataSize;
}

} // namespace quarn
