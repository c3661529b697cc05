#include "driver/FailedVariants.h"

#include "driver/GeneratorApp.h"

#include <windows.h>

#include <algorithm>

namespace quarn {

std::string failedVariantsFileName(const std::string& logNumber) {
    return "quarn_ListOfFailedVariants_" + logNumber + ".txt";
}

void sortDistinct(std::vector<std::string>& paths) {
    // std::string compares its characters as unsigned bytes.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
}

bool writeListFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string content;
    for (const auto& line : lines)
        content += line + "\r\n";
    DeleteFileA(path.c_str());
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok =
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        written == content.size();
    ok = CloseHandle(file) && ok;
    return ok;
}

std::int32_t GeneratorApp::writeFailedVariantsList() {
    failedListWritten_ = false;
    if (failedVariants_.empty())
        return 0;
    sortDistinct(failedVariants_);
    failedListWritten_ = writeListFile(
        options_.currentDirectory + failedVariantsFileName(logNumber_), failedVariants_);
    return static_cast<std::int32_t>(failedVariants_.size());
}

} // namespace quarn
