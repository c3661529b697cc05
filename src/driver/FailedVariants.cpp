#include "driver/FailedVariants.h"

#include "core/FailedList.h"
#include "driver/GeneratorApp.h"
#include "platform/FileHandle.h"

#include <windows.h>

namespace quarn {

bool replaceFile(const std::string& path, const std::string& content) {
    DeleteFileA(path.c_str());
    FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen())
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()),
                              &written, nullptr) &&
                    written == content.size();
    return file.close() && ok;
}

std::int32_t GeneratorApp::writeFailedVariantsList() {
    failedListWritten_ = false;
    if (failedVariants_.empty())
        return 0;
    sortDistinct(failedVariants_);
    failedListWritten_ = replaceFile(options_.currentDirectory + failedVariantsFileName(logNumber_),
                                     failedListText(failedVariants_));
    return static_cast<std::int32_t>(failedVariants_.size());
}

} // namespace quarn
