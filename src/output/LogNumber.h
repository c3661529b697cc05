#pragma once

#include "platform/FileHandle.h"

#include <memory>
#include <string>

namespace quarn {

// The run's log number, and the log file held open for the run so that no
// other quarn takes the number meanwhile: they cannot delete the file.
struct LogNumberClaim {
    std::string number;
    std::unique_ptr<FileHandle> hold; // empty when the file could not be made
    // The names of the run's lists in their folder, held for the run.
    std::unique_ptr<FileHandle> listNames;
};

// Chooses this run's log number in `logFolder` (ending in "\") by the ring's
// rule and starts that log file empty. Several quarns started together in
// one folder each get a number of their own: a number whose log another
// running quarn holds is skipped, and the file is created exclusively, so
// that of two quarns taking the same number at once one goes on to the next.
// The number also names the run's lists in `listFolder`, which quarns with
// other log folders may share: a number whose list names a running quarn
// holds there is skipped as well. Raises ErrorCode kNoFreeLogNumber when
// running quarns hold every number of the ring.
LogNumberClaim claimLogNumber(const std::string& logFolder, const std::string& listFolder);

} // namespace quarn
