#include "output/LogNumber.h"

#include "core/LogNaming.h"
#include "platform/FileSearch.h"

#include <windows.h>

namespace quarn {

std::string chooseLogNumber(const std::string& logFolder) {
    std::string number = nextLogNumber(fileSearch(logFolder, "quarn_*.log"));
    DeleteFileA(logFilePath(logFolder, number).c_str());
    return number;
}

} // namespace quarn
