#include "steps/DataItemStatus.h"

#include "core/DataItemLines.h"
#include "productapi/ComCall.h"
#include "steps/VariantScreen.h"

namespace quarn {

namespace {

constexpr LONG kDataItemSucceeded = 2;

} // namespace

bool checkDataItemStatus(const ComPtr<IDataItems>& items, const VariantScreen& screen) {
    screen.log("Checking status of data items.");
    const LONG count = get(items, &IDataItems::get_Count);
    LONG failed = 0;
    for (LONG index = 1; index <= count; ++index) {
        auto item = get(items, &IDataItems::Item, index);
        auto status = get(item, &IDataItem::get_Status);
        const std::string name = get(item, &IDataItem::get_Name);
        const std::string version = get(item, &IDataItem::get_Version);
        const std::string message = get(status, &IDataItemStatus::get_Message);
        const LONG code = get(status, &IDataItemStatus::get_ErrorCode);
        const LONG result = get(status, &IDataItemStatus::get_Result);
        if (result == kDataItemSucceeded)
            continue;
        ++failed;
        screen.log(dataItemFailureLine(name, version, message, code));
    }
    screen.log(dataItemCheckCompletedLine(count < 0 ? 0 : count - failed, failed));
    return failed > 0;
}

} // namespace quarn
