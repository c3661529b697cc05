#include "core/DataItemLines.h"
#include "core/ErrorCode.h"
#include "steps/PhoneRun.h"
#include "productapi/ComCall.h"

namespace quarn {

namespace {

constexpr LONG kDataItemSucceeded = 2;

} // namespace

void PhoneRun::writeSettings(const ComPtr<IFlasher>& flasher, EventConnection& flasherEvents) {
    showStatus(progress_.label + "Writing settings");
    progress_.phase = 2;
    auto items = get(flasher, &IFlasher::get_Settings);
    call(flasher, &IFlasher::WriteSettings, items);
    if (checkDataItemStatus(items)) {
        // The failed data items stay the failure shown and recorded.
        finishAfterFailure(flasher);
        const std::string shown = "Settings failed. See logfile for details.";
        showError(progress_.label, shown);
        flasherEvents.disconnect();
        throw ErrorCode(kDataItemsFailed).shownAs(shown);
    }
    showStatus(progress_.label + "Settings written.");
}

bool PhoneRun::checkDataItemStatus(const ComPtr<IDataItems>& items) {
    writeLogLine(progress_.label + "Checking status of data items.");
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
        writeLogLine(progress_.label + dataItemFailureLine(name, version, message, code));
    }
    writeLogLine(progress_.label +
                 dataItemCheckCompletedLine(count < 0 ? 0 : count - failed, failed));
    return failed > 0;
}

} // namespace quarn
