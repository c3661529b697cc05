#include "core/ErrorCode.h"
#include "driver/PhoneRun.h"
#include "productapi/ComCall.h"
#include "productapi/ProductServices.h"

namespace quarn {

// A station's phone, once connected: the station hears who answered before
// anything is changed on the phone, and takes the phone out when another of
// its phones answered so (one phone named twice, or two phones that would
// write one SPR file). Only a station's phone makes these calls.
void PhoneRun::answerStationWithIdentity() {
    ProductLabelTexts label;
    try {
        label = productLabelOf(phone_.product());
    } catch (const ComError& failure) {
        // Nothing to compare: the steps that need the identity find out.
        writeLogLine("The phone's identity could not be read for the station: " +
                     comErrorText(failure));
        return;
    }
    if (!label.productType || !label.productId) {
        writeLogLine("The phone gives no product type or no product id: the station cannot "
                     "compare it with its other phones.");
        return;
    }
    const std::string takenOut = station_->identityAnswered(*label.productType, *label.productId);
    if (takenOut.empty())
        return;
    PhoneConnection& link = phone_.connection();
    try {
        call(link.connection, &IConnection::Close);
        link.closed = true;
        writeLogLine("Connection closed.");
    } catch (const ComError& failure) {
        writeLogLine("The connection could not be closed: " + comErrorText(failure));
    }
    throw ErrorCode(kPhoneInUse, takenOut);
}

} // namespace quarn
